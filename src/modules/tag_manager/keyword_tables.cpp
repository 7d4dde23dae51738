/*
 * Holds two fixed tables as function-local statics, built on the first call and handed out by
 * const reference for the rest of the run. The category key is what ties them together: the
 * keyword table drives counting and batch edits, the name table turns a key into the text of an
 * analysis row and back. A category added to one needs its key, spelled the same, in the other.
 */
#include "modules/tag_manager/keyword_tables.h"

const KeywordTable &KEYWORD_CATEGORIES()
{
    // TagCounter keeps views of these strings as hash keys, so the table has to stay unchanged and
    // alive. The trigger word's list is empty because its words come from the captions themselves.
    static const KeywordTable table{
        {QStringLiteral("Trigger Word"), {}},
        {QStringLiteral("Composition"),
         {"close-up", "medium shot", "long shot", "full shot", "full body", "upper body",
          "portrait", "landscape", "symmetry", "asymmetry", "pattern", "texture",
          "depth of field", "bokeh", "focus on foreground", "focus on background",
          "detailed background", "simple background", "framing", "rule of thirds",
          "leading lines"}},
        {QStringLiteral("Subject"),
         {"person", "man", "woman", "boy", "girl", "child", "people", "crowd", "solo", "duo",
          "animal", "cat", "dog", "bird", "horse", "building", "car", "tree", "food", "sky",
          "water", "indoors", "outdoors", "multiple people"}},
        {QStringLiteral("Angle"),
         {"eye level", "high angle", "low angle", "dutch angle", "top down", "bird's eye view",
          "worm's eye view", "from above", "from below", "from side", "from behind", "profile",
          "frontal view", "three-quarter view"}},
        {QStringLiteral("Color"),
         {"red", "blue", "green", "yellow", "black", "white", "orange", "purple", "pink",
          "brown", "gray", "silver", "gold", "colorful", "monochrome", "sepia", "vibrant",
          "pastel", "dark", "light", "bright"}},
        {QStringLiteral("Style"),
         {"realistic", "photorealistic", "hyperrealistic", "illustration", "drawing",
          "painting", "oil painting", "watercolor", "sketch", "line art", "concept art",
          "anime", "manga", "cartoon", "comic", "abstract", "minimalist", "surreal", "vintage",
          "retro", "futuristic", "sci-fi", "cyberpunk", "steampunk", "fantasy", "gothic",
          "ukiyo-e", "pop art"}},
    };
    return table;
}

const DisplayNames &CATEGORY_DISPLAY_NAMES()
{
    // Looked up by key for display and by name in batch_targets(), so the order here has no
    // effect.
    static const DisplayNames names{
        {QStringLiteral("Composition"), QStringLiteral("构图")},
        {QStringLiteral("Subject"), QStringLiteral("主体")},
        {QStringLiteral("Angle"), QStringLiteral("视角")},
        {QStringLiteral("Color"), QStringLiteral("颜色")},
        {QStringLiteral("Style"), QStringLiteral("风格")},
        {QStringLiteral("Trigger Word"), QStringLiteral("触发词")},
    };
    return names;
}

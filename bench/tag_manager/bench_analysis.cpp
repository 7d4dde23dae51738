// Times the tag analysis of a folder of real-looking tag lists with the real-size random
// translation model (d 512, 6+6 layers, 32 000 tokens, int8) at 8 threads: cold (nothing
// translated yet) and warm (the second run), each against a bare read-and-count loop in plain
// C++ over the same files within the same run.
//   bench_analysis [--quick]   (--quick: 4 000 captions, 400 trigger words)

#include "bench_page.h"

#include "modules/tag_manager/folder_state.h"
#include "modules/tag_manager/keyword_tables.h"
#include "modules/tag_manager/tag_manager_widget.h"

#include "kit/popup_recorder.h"

#include "translate/internal/thread_pool.h"
#include "translate/translation.h"

#include "model_writer.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStandardItemModel>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kThreads = 8;
constexpr int kBareRounds = 5;

// Tags as they stand in real captions: keywords of every category beside plain tags.
const std::vector<std::string> &tagPool()
{
    static const std::vector<std::string> pool{
        "1girl", "solo", "long hair", "short hair", "looking at viewer", "smile", "open mouth", "blue eyes",
        "brown hair", "black hair", "blonde hair", "red dress", "white shirt", "jacket", "outdoors", "indoors",
        "sky", "cloud", "tree", "water", "upper body", "full body", "portrait", "close-up", "from side",
        "from above", "from below", "profile", "depth of field", "bokeh", "blurry background",
        "simple background", "white background", "detailed background", "realistic", "photorealistic",
        "anime", "illustration", "oil painting", "watercolor", "sketch", "vintage", "cyberpunk", "fantasy",
        "red", "blue", "green", "gold", "pastel", "dark", "light", "bright", "monochrome", "sepia", "woman",
        "man", "girl", "boy", "cat", "dog", "horse", "building", "car", "food", "crowd", "multiple people",
        "standing", "sitting", "holding", "hand on hip", "earrings", "necklace", "hat", "glasses", "night",
        "day", "sunlight", "city", "street", "flower", "grass", "rain", "snow", "masterpiece", "best quality",
    };
    return pool;
}

const std::vector<std::string> &syllables()
{
    static const std::vector<std::string> all{"ka", "ze", "mi", "ro", "lu", "vo", "shi", "ta", "ne", "qui", "dra", "fel"};
    return all;
}

// Distinct made-up trigger words, as users name their subjects and styles.
std::string triggerWord(int i)
{
    std::string word;
    for (int n = i + 1; n > 0; n /= 12)
        word += syllables()[size_t(n % 12)];
    return word + (i % 3 == 0 ? " style" : i % 3 == 1 ? "_person" : "");
}

std::vector<std::string> makeFolder(const std::string &dir, int captions, int triggers)
{
    const QByteArray png = tinyPng();
    std::mt19937 rng(7);
    const auto &pool = tagPool();
    std::uniform_int_distribution<size_t> pick(0, pool.size() - 1);
    std::uniform_int_distribution<int> length(12, 30);
    std::vector<std::string> captionFiles;
    for (int i = 0; i < captions; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/img_%06d", i);
        std::ofstream(dir + name + ".png", std::ios::binary).write(png.constData(), png.size());
        std::string caption = triggerWord(i % triggers);
        for (int t = length(rng); t > 0; --t)
            caption += ", " + pool[pick(rng)];
        captionFiles.push_back(dir + name + ".txt");
        std::ofstream(captionFiles.back(), std::ios::binary) << caption;
    }
    return captionFiles;
}

// The bare loop: each caption read whole, its trigger word and keyword tokens counted.
size_t bareReadAndCount(const std::vector<std::string> &files, const std::unordered_map<std::string, int> &keywords)
{
    std::unordered_map<std::string, int> counts;
    for (const std::string &file : files) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        std::string text = s.str();
        const std::string firstLine = text.substr(0, text.find('\n'));
        std::string trigger = firstLine.substr(0, firstLine.find(','));
        trigger.erase(0, trigger.find_first_not_of(" \t"));
        trigger.erase(trigger.find_last_not_of(" \t") + 1);
        if (!trigger.empty())
            ++counts["t:" + trigger];
        for (char &c : text)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        for (size_t i = 0; i < text.size();) {
            const auto token = [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-'; };
            if (!token(text[i])) {
                ++i;
                continue;
            }
            size_t end = i + 1;
            while (end < text.size() && token(text[end]))
                ++end;
            const std::string word = text.substr(i, end - i);
            if (keywords.count(word))
                ++counts[word];
            i = end;
        }
    }
    return counts.size();
}

// A package folder for the translator: the random real-size model, and BPE codes that split a
// trigger word into its syllables and keep "style" and "person" whole, as a trained tokenizer
// splits such words into a few pieces; other words go letter by letter.
QString writePackage(const QString &root)
{
    ModelOptions o = realSizeModel();
    // An own projection whose end-token bias ends the outputs after about six tokens, as long as
    // a short tag's translation (a tied one repeats the start token to the full 256).
    o.eosBias = 42.f;
    o.tokens = {"<unk>", "<s>", "</s>"};
    std::string codes = "#version: 0.2\n";
    std::vector<std::string> pieces = syllables();
    pieces.insert(pieces.end(), {"style", "person"});
    for (const std::string &piece : pieces) {
        // Merges that build the piece from the left, inside a word and at its end.
        for (size_t k = 1; k < piece.size(); ++k) {
            codes += piece.substr(0, k) + " " + piece[k] + "\n";
            codes += piece.substr(0, k) + " " + piece[k] + "</w>\n";
        }
        o.tokens.push_back(piece);
        o.tokens.push_back(piece + "@@");
    }
    for (char c = 'a'; c <= 'z'; ++c) {
        o.tokens.push_back(std::string(1, c));
        o.tokens.push_back(std::string(1, c) + "@@");
    }
    for (int i = int(o.tokens.size()); i < 32000; ++i)
        o.tokens.push_back("t" + std::to_string(i));
    writeModel(QDir(root).filePath(QStringLiteral("model")), o);
    QFile file(QDir(root).filePath(QStringLiteral("bpe.model")));
    if (file.open(QIODevice::WriteOnly))
        file.write(codes.data(), qint64(codes.size()));
    return root;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bool quick = app.arguments().contains(QStringLiteral("--quick"));
    const int captions = quick ? 4000 : 20000;
    const int triggers = quick ? 400 : 2000;

    QTemporaryDir dir;
    QTemporaryDir packageDir;
    const std::string folder = dir.path().toStdString();
    const std::vector<std::string> files = makeFolder(folder, captions, triggers);
    const QString package = writePackage(packageDir.path());
    std::printf("%d captions, %d distinct trigger words; real-size random model, %d threads\n", captions, triggers,
                kThreads);

    std::unordered_map<std::string, int> keywords;
    for (const auto &[key, words] : KEYWORD_CATEGORIES())
        for (const QString &word : words)
            keywords.emplace(word.toStdString(), 0);

    kit::PopupRecorder popups; // the info bars are recorded, nothing waits for them
    BenchPage page;
    page.resize(1400, 900);
    page.folder = dir.path();
    page._load_folder();

    auto pool = std::make_shared<translate::ThreadPool>(kThreads);
    auto en_zh = std::make_shared<translate::Translation>(package, QStringLiteral("en"), QStringLiteral("zh"), QString(),
                                                          pool);
    // Both directions present: the analysis's set-up of the local models has nothing to do.
    folder_state().translators.insert(QStringLiteral("en_zh"), en_zh);
    folder_state().translators.insert(QStringLiteral("zh_en"), en_zh);

    // The bare loop's best of a few rounds, taken before and after, so the page finds the
    // files as warm in the cache as the loop does.
    double bare = 1e9;
    size_t distinct = 0;
    for (int r = 0; r < kBareRounds; ++r)
        bare = std::min(bare, seconds([&] { distinct = bareReadAndCount(files, keywords); }));
    const double cold = seconds([&] { page._analyze_all_tags(); });
    const qint64 coldCalls = en_zh->engineCalls();
    double warm = 1e9;
    for (int r = 0; r < 3; ++r)
        warm = std::min(warm, seconds([&] { page._analyze_all_tags(); }));
    for (int r = 0; r < kBareRounds; ++r)
        bare = std::min(bare, seconds([&] { distinct = bareReadAndCount(files, keywords); }));

    int rows = 0;
    for (int r = 0; r < page.analysis_model->rowCount(); ++r)
        rows += page.analysis_model->item(r, 0)->rowCount();
    std::printf("bare read-and-count loop: %.1f ms (%zu distinct counts)\n", bare * 1e3, distinct);
    std::printf("cold analysis: %.1f ms, %.2fx bare loop; %d keyword rows, %lld engine calls\n", cold * 1e3,
                cold / bare, rows, static_cast<long long>(coldCalls));
    std::printf("warm analysis: %.1f ms, %.2fx bare loop; %lld engine calls\n", warm * 1e3, warm / bare,
                static_cast<long long>(en_zh->engineCalls() - coldCalls));
    std::printf("warm analysis vs bare loop: %.2fx\n", warm / bare);
    std::printf("cold analysis: %.1f s\n", cold);
    return 0;
}

#pragma once

#include <array>

// One card of the home page: its picture in the resource tree, its title and the web page
// it opens. Every address is a fixed https address; none is ever built from data.
struct LinkCardEntry
{
    const char *icon;
    const char *title;
    const char *url;
};

inline constexpr std::array<LinkCardEntry, 15> LINK_CARDS{{
    {":/images/card_civitai.png", "Civitai", "https://civitai.com/"},
    {":/images/card_liblib.png", "LiblibAI", "https://www.liblib.art/"},
    {":/images/card_huggingface.png", "Hugging Face", "https://huggingface.co/"},
    {":/images/card_comfyui.png", "ComfyUI", "https://github.com/comfyanonymous/ComfyUI"},
    {":/images/card_webui.png", "SD WebUI", "https://github.com/AUTOMATIC1111/stable-diffusion-webui"},
    {":/images/card_kohya.png", "Kohya_ss", "https://github.com/bmaltais/kohya_ss"},
    {":/images/card_sdxl.webp", "SDXL", "https://huggingface.co/stabilityai/stable-diffusion-xl-base-1.0"},
    {":/images/card_flux.webp", "FLUX.1", "https://huggingface.co/black-forest-labs/FLUX.1-dev"},
    {":/images/card_lora.webp", "LoRA", "https://arxiv.org/abs/2106.09685"},
    {":/images/card_controlnet.webp", "ControlNet", "https://github.com/lllyasviel/ControlNet"},
    {":/images/card_tagger.webp", "WD Tagger", "https://huggingface.co/SmilingWolf/wd-swinv2-tagger-v3"},
    {":/images/card_prompt.webp", "Lexica", "https://lexica.art/"},
    {":/images/card_danbooru.png", "Danbooru", "https://danbooru.donmai.us/wiki_pages/tag_groups"},
    {":/images/card_github.png", "GitHub", "https://github.com/"},
    {":/images/card_bilibili.png", "Bilibili", "https://www.bilibili.com/"},
}};

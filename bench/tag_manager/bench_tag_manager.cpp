// Times the tag manager's folder operations on a synthetic folder and compares each with
// a bare loop that does the same file I/O in plain C++ within the same run.
//   bench_tag_manager [--images N] [--large]   (--large: 100 000 images)

#include "bench_page.h"

#include "modules/tag_manager/folder_state.h"
#include "modules/tag_manager/single_image_flip_view.h"
#include "modules/tag_manager/tag_manager_widget.h"

#include "kit/line_edit.h"
#include "kit/pips_pager.h"
#include "kit/popup_recorder.h"

#include <QApplication>
#include <QTemporaryDir>

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Returns the kernel's high-water mark of resident memory in kB, or -1 if the line isn't found.
// The mark doesn't fall when memory is freed.
long peakRssKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // rfind() from position 0 tests just the start of the line. stol() skips the blanks after
        // the colon and stops at the unit, so "VmHWM:   12345 kB" gives 12345.
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return -1;
}

// Numbers are padded to six digits so that sorting by name is sorting by number. The slash in name
// joins it to dir, which must come without one at its end.
void makeFolder(const std::string &dir, int images)
{
    const QByteArray png = tinyPng();
    for (int i = 0; i < images; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/img_%06d", i);
        std::ofstream(dir + name + ".png", std::ios::binary).write(png.constData(), png.size());
        std::ofstream(dir + name + ".txt", std::ios::binary)
            << "1girl, solo, long hair, looking at viewer, smile, blue eyes, outdoors, sky, "
               "upper body, portrait, detailed background, tag" << i;
    }
}

// The bare loops: the same files read and written with the C and C++ libraries.
std::vector<std::string> bareList(const std::string &dir)
{
    std::vector<std::string> names;
    DIR *d = opendir(dir.c_str());
    while (const dirent *e = readdir(d)) {
        const std::string n = e->d_name;
        if (n.size() > 4 && n.compare(n.size() - 4, 4, ".png") == 0)
            names.push_back(dir + "/" + n);
    }
    closedir(d);
    // readdir() gives no fixed order; sorting makes index i the picture numbered i.
    std::sort(names.begin(), names.end());
    return names;
}

// Cuts four characters, so the name must end in a three-letter extension, as bareList()'s filter
// ensures: img_000042.png becomes img_000042.txt.
std::string captionOf(const std::string &image)
{
    return image.substr(0, image.size() - 4) + ".txt";
}

std::string readWhole(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Splits at commas, trims each piece, drops blank ones and joins the rest with ", " before the new
// tag: "a, ,b" and "new" give "a, b, new". An empty caption becomes the tag alone, and a tag
// already there is added again.
std::string addTag(const std::string &caption, const std::string &tag)
{
    std::string out;
    size_t start = 0;
    while (start <= caption.size()) {
        size_t end = caption.find(',', start);
        if (end == std::string::npos)
            end = caption.size();
        size_t b = caption.find_first_not_of(" \t\r\n", start);
        size_t e = caption.find_last_not_of(" \t\r\n", end - 1);
        // The search for b isn't bounded by the piece, so in a blank piece it stops at the comma
        // or beyond, or finds nothing; b < end rejects that.
        if (b != std::string::npos && b < end && e >= b) {
            out += out.empty() ? "" : ", ";
            out.append(caption, b, e - b + 1);
        }
        start = end + 1;
    }
    return out + (out.empty() ? "" : ", ") + tag;
}

void writeAtomically(const std::string &path, const std::string &text)
{
    const std::string temp = path + ".tmp";
    // The unnamed stream is destroyed at the end of this statement, so the text is flushed and
    // closed before the rename puts it in place of the old file.
    std::ofstream(temp, std::ios::binary | std::ios::trunc) << text;
    std::rename(temp.c_str(), path.c_str());
}

// Takes seconds and prints milliseconds. The ratio is ours over bare, so 0.3 against 0.1 prints
// 3.00, and lower is better.
void report(const char *what, double ours, double bare)
{
    std::printf("%-28s %9.1f ms   bare %9.1f ms   ratio %5.2f\n", what, ours * 1e3, bare * 1e3, ours / bare);
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int images = 20000;
    const QStringList args = app.arguments();
    if (args.contains(QStringLiteral("--large")))
        images = 100000;
    // Read after --large, so an explicit number wins when both are given.
    if (const qsizetype at = args.indexOf(QStringLiteral("--images")); at >= 0 && at + 1 < args.size())
        images = args.at(at + 1).toInt();

    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    makeFolder(folder, images);
    std::printf("%d images with captions in %s\n", images, folder.c_str());
    const long rssBefore = peakRssKb();

    kit::PopupRecorder popups; // answers the save-all question, keeps bars off the loop
    QWidget host;
    host.setWindowTitle(QStringLiteral("QUORBEL TOOLBOX"));
    // On the heap because host becomes its parent and deletes it.
    auto *page = new BenchPage;
    page->setParent(&host);
    page->folder = dir.path();
    host.resize(1400, 900);
    page->resize(1400, 900);
    host.show();
    QCoreApplication::processEvents();

    // Open the folder until the first picture is decoded.
    double loadOnly = 0;
    // The clock runs on past the load handler until page 0 has a valid size; events must be
    // handled meanwhile for the decoding to be reported.
    const double open = seconds([&] {
        loadOnly = seconds([&] { page->_load_folder(); });
        while (!page->flipView->pageSize(0).isValid())
            QCoreApplication::processEvents();
    });
    std::printf("  (load handler %.1f ms, then until the first picture is decoded)\n", loadOnly * 1e3);
    const double bareOpen = seconds([&] {
        const auto names = bareList(folder);
        // The volatile store keeps the compiler from dropping a result nobody uses.
        volatile size_t n = readWhole(captionOf(names.front())).size();
        (void)n;
    });
    report("open folder, first image", open, bareOpen);

    // Index 0 is already shown, so N images allow N - 1 switches: 500 images give 499, and 20000
    // stop at 2000.
    const int switches = std::min(images - 1, 2000);
    const double sw = seconds([&] {
        // The loop handles no events itself, so this times what setCurrentIndex() does before it
        // returns.
        for (int i = 1; i <= switches; ++i)
            page->pager->setCurrentIndex(i);
    });
    const auto names = bareList(folder);
    const double bareSwitch = seconds([&] {
        for (int i = 1; i <= switches; ++i) {
            volatile size_t n = readWhole(captionOf(names[size_t(i)])).size();
            (void)n;
        }
    });
    report("switch image (per switch)", sw / switches, bareSwitch / switches);

    page->tag_entry->setText(QStringLiteral("new tag"));
    const double addAll = seconds([&] { page->_add_tag_to_all(); });
    // Adding and saving are timed apart, so the new captions wait here for the save loop. They are
    // built before the page writes its files, and so hold the new tag just once.
    std::vector<std::string> updated(names.size());
    const double bareAdd = seconds([&] {
        for (size_t i = 0; i < names.size(); ++i) {
            const std::string caption = captionOf(names[i]);
            std::ifstream probe(caption);
            if (probe.good())
                updated[i] = addTag(readWhole(caption), "new tag");
        }
    });
    report("add to all", addAll, bareAdd);

    // Must be queued first, as the question comes up inside the call below.
    popups.queueAnswer(true);
    const double saveAll = seconds([&] { page->_save_all_changes(); });
    const double bareSave = seconds([&] {
        for (size_t i = 0; i < names.size(); ++i)
            writeAtomically(captionOf(names[i]), updated[i]);
    });
    report("save all", saveAll, bareSave);

    // The first figure is the peak of the whole run, the bare loops' strings included.
    std::printf("peak memory: %.1f MB (%.1f MB before the page)\n", peakRssKb() / 1024.0, rssBefore / 1024.0);
    return 0;
}

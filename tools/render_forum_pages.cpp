// zova-render-forum-pages: renders the template page and the version notice page that
// the program downloads from its server.
//
//   zova-render-forum-pages <templates folder> <output folder> <version> <link>
//
// The templates folder holds card-page.html, slide.html, thumb-page.html and thumb.html
// (UTF-8). The output folder receives forum-tid-4.html and forum-tid-5.html.
#include "forum_pages.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

namespace {

// Replaces bytes with the whole file. An empty file counts as read; renderTemplatePage is what
// refuses an empty template.
bool readFile(const std::filesystem::path& path, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool writeFile(const std::filesystem::path& path, const std::string& bytes)
{
    // Binary mode keeps the line breaks as rendered, where text mode on Windows would turn LF into
    // CR LF.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::cerr << "usage: " << argv[0] << " <templates folder> <output folder> <version> <link>\n";
        return 2;
    }
    const std::filesystem::path templates = argv[1];
    const std::filesystem::path output = argv[2];

    zova::forum::TemplateSources sources;
    // The order must match TemplateSources, because the index alone decides which template a file
    // becomes. Swapping two names would still render, with the templates exchanged.
    const char* const files[4] = {"card-page.html", "slide.html", "thumb-page.html", "thumb.html"};
    for (int i = 0; i < 4; ++i) {
        if (!readFile(templates / files[i], sources[i])) {
            std::cerr << "cannot read " << (templates / files[i]).string() << "\n";
            return 1;
        }
    }

    // Both pages are rendered before anything is written, so refused input leaves the output
    // folder untouched.
    std::string templatePage, versionPage, error;
    if (!zova::forum::renderTemplatePage(sources, templatePage, error)) {
        std::cerr << "template page: " << error << "\n";
        return 1;
    }
    if (!zova::forum::renderVersionPage(argv[3], argv[4], versionPage, error)) {
        std::cerr << "version page: " << error << "\n";
        return 1;
    }

    // The error code keeps a file system error from being thrown. It is not examined: a folder
    // that could not be made shows up as a failed write just below.
    std::error_code ec;
    std::filesystem::create_directories(output, ec);
    if (!writeFile(output / zova::forum::kTemplatePageFile, templatePage) ||
        !writeFile(output / zova::forum::kVersionPageFile, versionPage)) {
        std::cerr << "cannot write the pages into " << output.string() << "\n";
        return 1;
    }
    return 0;
}

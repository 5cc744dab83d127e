// kovalt_stubgen ROOT: writes, under the source tree ROOT,
//   stubs/kovalt_core-stubs/__init__.pyi   from the type description of kovalt_core
//   stubs/_lib-stubs/__init__.pyi          from the indicator table and the indicator descriptions
//   docs/indicators.md                     from the same
// The program links the library's own sources, reads the lists of the type
// description (the library exports no accessor for them) and imports both
// modules from the same code, to leave out what they lack at run time.
#include "base/error.hpp"
#include "stubgen.hpp"

#include <filesystem>
#include <fstream>
#include <iostream>

namespace {

void write_file(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out) throw kovalt::Error(kovalt::ErrorKind::fatal, "could not write " + path.string());
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: kovalt_stubgen ROOT\n";
        return 2;
    }
    const std::filesystem::path root = argv[1];
    try {
        kovalt::stubgen::register_modules();
        Py_Initialize();
        const kovalt::stubgen::LiveModule core("kovalt_core");
        const kovalt::stubgen::LiveModule lib("_lib");
        write_file(root / "stubs" / "kovalt_core-stubs" / "__init__.pyi", kovalt::stubgen::core_stub(core));
        write_file(root / "stubs" / "_lib-stubs" / "__init__.pyi", kovalt::stubgen::lib_stub(lib));
        write_file(root / "docs" / "indicators.md", kovalt::stubgen::indicator_page());
    } catch (const std::exception& error) {
        std::cerr << "kovalt_stubgen: " << error.what() << "\n";
        return 1;
    }
    return 0;
}

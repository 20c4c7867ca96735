/*
 * Loads libzip at run time and hands out its functions as a table of pointers. The first
 * zipLibrary() call runs loadZipLibrary, which opens the library and resolves each entry by name;
 * the outcome, table or error text, is kept for later calls.
 */
#include "backup/zip_library.h"

#include <dlfcn.h>

#include <stdexcept>
#include <string>
#include <variant>

namespace ostrune {

namespace {

std::string zipLoaderError(const char* fileName, const char* what) {
    // dlerror() clears the message as it returns it, so it is read once; null means there is no
    // reason to append.
    const char* reason = dlerror();
    return std::string("The archive library ") + fileName + " " + what +
           (reason ? std::string(": ") + reason : std::string());
}

template <typename Fn>
void resolveZipEntry(void* handle, const char* fileName, const char* symbol, Fn& target) {
    // Drops any older loader message, so that a reason reported below belongs to this lookup.
    dlerror();
    void* address = dlsym(handle, symbol);
    if (!address)
        throw std::runtime_error(
            zipLoaderError(fileName, (std::string("lacks ") + symbol).c_str()));
    target = reinterpret_cast<Fn>(address);
}

}  // namespace

ZipLibrary loadZipLibrary(const char* fileName) {
    // RTLD_NOW brings unresolved symbols to light here instead of in the middle of a backup;
    // RTLD_LOCAL keeps the library's symbols out of later lookups.
    void* handle = dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        throw std::runtime_error(zipLoaderError(fileName, "could not be loaded"));
    ZipLibrary lib{};
    try {
// (open, zip_open) looks up "zip_open" and stores it in lib.open, whose declared type sets the
// cast.
#define OSTRUNE_ZIP_ENTRY(member, symbol) resolveZipEntry(handle, fileName, #symbol, lib.member)
        OSTRUNE_ZIP_ENTRY(open, zip_open);
        OSTRUNE_ZIP_ENTRY(close, zip_close);
        OSTRUNE_ZIP_ENTRY(discard, zip_discard);
        OSTRUNE_ZIP_ENTRY(strerror, zip_strerror);
        OSTRUNE_ZIP_ENTRY(getError, zip_get_error);
        OSTRUNE_ZIP_ENTRY(getNumEntries, zip_get_num_entries);
        OSTRUNE_ZIP_ENTRY(errorInitWithCode, zip_error_init_with_code);
        OSTRUNE_ZIP_ENTRY(errorStrerror, zip_error_strerror);
        OSTRUNE_ZIP_ENTRY(errorSystemType, zip_error_system_type);
        OSTRUNE_ZIP_ENTRY(errorFini, zip_error_fini);
        OSTRUNE_ZIP_ENTRY(sourceFile, zip_source_file);
        OSTRUNE_ZIP_ENTRY(sourceBuffer, zip_source_buffer);
        OSTRUNE_ZIP_ENTRY(sourceFree, zip_source_free);
        OSTRUNE_ZIP_ENTRY(fileAdd, zip_file_add);
        OSTRUNE_ZIP_ENTRY(setFileCompression, zip_set_file_compression);
        OSTRUNE_ZIP_ENTRY(fileSetExternalAttributes, zip_file_set_external_attributes);
        OSTRUNE_ZIP_ENTRY(fileGetExternalAttributes, zip_file_get_external_attributes);
        OSTRUNE_ZIP_ENTRY(fopenIndex, zip_fopen_index);
        OSTRUNE_ZIP_ENTRY(fread, zip_fread);
        OSTRUNE_ZIP_ENTRY(fclose, zip_fclose);
        OSTRUNE_ZIP_ENTRY(fileGetError, zip_file_get_error);
        OSTRUNE_ZIP_ENTRY(statInit, zip_stat_init);
        OSTRUNE_ZIP_ENTRY(statIndex, zip_stat_index);
#undef OSTRUNE_ZIP_ENTRY
    } catch (...) {
        // Pointers resolved so far die with the handle, but lib is never returned on this path.
        dlclose(handle);
        throw;
    }
    return lib;
}

const ZipLibrary& zipLibrary() {
    // Loaded once; a failure is kept and reported to every caller alike.
    static const std::variant<ZipLibrary, std::string> loaded =
        []() -> std::variant<ZipLibrary, std::string> {
        // An exception leaving a static's initializer would make the next call try again, so the
        // text is stored instead.
        try {
            return loadZipLibrary(OSTRUNE_LIBZIP_NAME);
        } catch (const std::exception& error) {
            return std::string(error.what());
        }
    }();
    if (const auto* error = std::get_if<std::string>(&loaded))
        throw std::runtime_error(*error);
    return std::get<ZipLibrary>(loaded);
}

}  // namespace ostrune

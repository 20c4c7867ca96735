#pragma once

#include <zip.h>

namespace ostrune {

// The archive library's entry points. It is opened on the first backup or restore, not with the
// process: it brings in its codecs and a crypto library that nothing on screen at start needs.
struct ZipLibrary {
    decltype(&::zip_open) open;
    decltype(&::zip_close) close;
    decltype(&::zip_discard) discard;
    decltype(&::zip_strerror) strerror;
    decltype(&::zip_get_error) getError;
    decltype(&::zip_get_num_entries) getNumEntries;
    decltype(&::zip_error_init_with_code) errorInitWithCode;
    decltype(&::zip_error_strerror) errorStrerror;
    decltype(&::zip_error_system_type) errorSystemType;
    decltype(&::zip_error_fini) errorFini;
    decltype(&::zip_source_file) sourceFile;
    decltype(&::zip_source_buffer) sourceBuffer;
    decltype(&::zip_source_free) sourceFree;
    decltype(&::zip_file_add) fileAdd;
    decltype(&::zip_set_file_compression) setFileCompression;
    decltype(&::zip_file_set_external_attributes) fileSetExternalAttributes;
    decltype(&::zip_file_get_external_attributes) fileGetExternalAttributes;
    decltype(&::zip_fopen_index) fopenIndex;
    decltype(&::zip_fread) fread;
    decltype(&::zip_fclose) fclose;
    decltype(&::zip_file_get_error) fileGetError;
    decltype(&::zip_stat_init) statInit;
    decltype(&::zip_stat_index) statIndex;
};

// The library, opened once. Throws std::runtime_error naming the library and the loader's
// reason when it is missing or lacks an entry point; every later call throws the same.
const ZipLibrary& zipLibrary();

// Opens fileName (a library name or path) and resolves every entry point; throws as above.
// The handle stays open for the life of the process.
ZipLibrary loadZipLibrary(const char* fileName);

}  // namespace ostrune

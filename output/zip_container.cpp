#include "output/zip_container.h"

#ifdef LEXIMO_HAVE_LIBZIP
#include <dlfcn.h>
#include <zip.h>
#endif

namespace output::zip {

#ifdef LEXIMO_HAVE_LIBZIP

namespace {

// libzip is loaded when the first archive is opened, not at every start of the program: with the
// libraries it needs (libcrypto, libbz2, libz) its loading and relocation would cost each run far
// more than the run's own start-up, and few runs write a book.
// clang-format off
#define LEXIMO_ZIP_FUNCTIONS(X) \
  X(zip_close)                  \
  X(zip_discard)                \
  X(zip_error_fini)             \
  X(zip_error_init)             \
  X(zip_fclose)                 \
  X(zip_file_add)               \
  X(zip_file_set_mtime)         \
  X(zip_fopen)                  \
  X(zip_fread)                  \
  X(zip_get_name)               \
  X(zip_get_num_entries)        \
  X(zip_name_locate)            \
  X(zip_open_from_source)       \
  X(zip_set_file_compression)   \
  X(zip_source_buffer)          \
  X(zip_source_buffer_create)   \
  X(zip_source_close)           \
  X(zip_source_free)            \
  X(zip_source_keep)            \
  X(zip_source_open)            \
  X(zip_source_read)            \
  X(zip_stat_index)             \
  X(zip_stat_init)
// clang-format on

struct Library {
#define LEXIMO_ZIP_POINTER(name) decltype(&::name) name = nullptr;
  LEXIMO_ZIP_FUNCTIONS(LEXIMO_ZIP_POINTER)
#undef LEXIMO_ZIP_POINTER
};

// The functions of the library (LEXIMO_LIBZIP_SONAME, the one the program was built against), or
// nullptr when it cannot be loaded or lacks one of them.
const Library* library() {
  static const Library* loaded = []() -> const Library* {
    static Library lib;
    void* handle = ::dlopen(LEXIMO_LIBZIP_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return nullptr;
#define LEXIMO_ZIP_LOAD(name)                                              \
  lib.name = reinterpret_cast<decltype(lib.name)>(::dlsym(handle, #name)); \
  if (lib.name == nullptr) return nullptr;
    LEXIMO_ZIP_FUNCTIONS(LEXIMO_ZIP_LOAD)
#undef LEXIMO_ZIP_LOAD
    return &lib;
  }();
  return loaded;
}

zip_t* archive_of(void* p) { return static_cast<zip_t*>(p); }
zip_source_t* source_of(void* p) { return static_cast<zip_source_t*>(p); }

}  // namespace

bool built_with_libzip() { return true; }
bool available() { return library() != nullptr; }

Archive::~Archive() { discard(); }

void Archive::discard() {
  // An archive or a source exists only once the library is loaded.
  if (zip_ != nullptr) library()->zip_discard(archive_of(zip_));
  if (source_ != nullptr) library()->zip_source_free(source_of(source_));
  zip_ = nullptr;
  source_ = nullptr;
  contents_.clear();
}

bool Archive::open(std::string_view bytes) {
  discard();
  original_.assign(bytes);
  const Library* z = library();
  if (z == nullptr) return false;
  zip_error_t error;
  z->zip_error_init(&error);
  zip_source_t* source =
      z->zip_source_buffer_create(original_.empty() ? nullptr : original_.data(), original_.size(), 0, &error);
  if (source == nullptr) {
    z->zip_error_fini(&error);
    return false;
  }
  // The source outlives the archive's close, which writes the new archive into it.
  z->zip_source_keep(source);
  zip_t* archive = z->zip_open_from_source(source, original_.empty() ? ZIP_TRUNCATE : ZIP_CHECKCONS, &error);
  z->zip_error_fini(&error);
  if (archive == nullptr) {
    z->zip_source_free(source);
    z->zip_source_free(source);
    return false;
  }
  zip_ = archive;
  source_ = source;
  return true;
}

int Archive::entry_count() const {
  if (zip_ == nullptr) return 0;
  const Library* z = library();
  const zip_int64_t n = z->zip_get_num_entries(archive_of(zip_), 0);
  return n < 0 ? 0 : static_cast<int>(n);
}

std::string Archive::entry_name(int i) const {
  if (zip_ == nullptr) return {};
  const Library* z = library();
  const char* name = z->zip_get_name(archive_of(zip_), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
  return name != nullptr ? name : "";
}

bool Archive::entry_stored(int i) const {
  if (zip_ == nullptr) return false;
  const Library* z = library();
  zip_stat_t st;
  z->zip_stat_init(&st);
  if (z->zip_stat_index(archive_of(zip_), static_cast<zip_uint64_t>(i), 0, &st) != 0) return false;
  return (st.valid & ZIP_STAT_COMP_METHOD) != 0 && st.comp_method == ZIP_CM_STORE;
}

bool Archive::has(const std::string& name) const {
  return zip_ != nullptr && library()->zip_name_locate(archive_of(zip_), name.c_str(), ZIP_FL_ENC_RAW) >= 0;
}

bool Archive::read(const std::string& name, std::string& content) const {
  content.clear();
  if (zip_ == nullptr) return false;
  const Library* z = library();
  zip_file_t* file = z->zip_fopen(archive_of(zip_), name.c_str(), ZIP_FL_ENC_RAW);
  if (file == nullptr) return false;
  char buf[16384];
  zip_int64_t n;
  while ((n = z->zip_fread(file, buf, sizeof buf)) > 0) content.append(buf, static_cast<std::size_t>(n));
  z->zip_fclose(file);
  return n == 0;
}

bool Archive::put(const std::string& name, std::string content, bool compress, std::time_t mtime) {
  if (zip_ == nullptr) return false;
  const Library* z = library();
  contents_.push_back(std::move(content));
  const std::string& data = contents_.back();
  zip_source_t* source = z->zip_source_buffer(archive_of(zip_), data.data(), data.size(), 0);
  if (source == nullptr) return false;
  const zip_int64_t at = z->zip_file_add(archive_of(zip_), name.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
  if (at < 0) {
    z->zip_source_free(source);
    return false;
  }
  const auto index = static_cast<zip_uint64_t>(at);
  return z->zip_set_file_compression(archive_of(zip_), index, compress ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 9) == 0 &&
         z->zip_file_set_mtime(archive_of(zip_), index, mtime, 0) == 0;
}

bool Archive::finish(std::string& bytes) {
  bytes.clear();
  if (zip_ == nullptr) return false;
  const Library* z = library();
  if (z->zip_close(archive_of(zip_)) != 0) {
    discard();
    return false;
  }
  zip_ = nullptr;
  zip_source_t* source = source_of(source_);
  bool ok = z->zip_source_open(source) == 0;
  if (ok) {
    char buf[16384];
    zip_int64_t n;
    while ((n = z->zip_source_read(source, buf, sizeof buf)) > 0) bytes.append(buf, static_cast<std::size_t>(n));
    ok = n == 0;
    z->zip_source_close(source);
  }
  discard();
  return ok && !bytes.empty();
}

#else  // built without libzip: no archive can be made

bool built_with_libzip() { return false; }
bool available() { return false; }
Archive::~Archive() = default;
void Archive::discard() {}
bool Archive::open(std::string_view bytes) {
  static_cast<void>(bytes);
  return false;
}
int Archive::entry_count() const { return 0; }
std::string Archive::entry_name(int i) const {
  static_cast<void>(i);
  return {};
}
bool Archive::entry_stored(int i) const {
  static_cast<void>(i);
  return false;
}
bool Archive::has(const std::string& name) const {
  static_cast<void>(name);
  return false;
}
bool Archive::read(const std::string& name, std::string& content) const {
  static_cast<void>(name);
  content.clear();
  return false;
}
bool Archive::put(const std::string& name, std::string content, bool compress, std::time_t mtime) {
  static_cast<void>(name);
  static_cast<void>(content);
  static_cast<void>(compress);
  static_cast<void>(mtime);
  return false;
}
bool Archive::finish(std::string& bytes) {
  bytes.clear();
  return false;
}

#endif

}  // namespace output::zip

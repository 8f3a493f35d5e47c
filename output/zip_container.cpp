#include "output/zip_container.h"

#ifdef LEXIMO_HAVE_LIBZIP
#include <zip.h>
#endif

namespace output::zip {

#ifdef LEXIMO_HAVE_LIBZIP

namespace {

zip_t* archive_of(void* p) { return static_cast<zip_t*>(p); }
zip_source_t* source_of(void* p) { return static_cast<zip_source_t*>(p); }

}  // namespace

bool available() { return true; }

Archive::~Archive() { discard(); }

void Archive::discard() {
  if (zip_ != nullptr) zip_discard(archive_of(zip_));
  if (source_ != nullptr) zip_source_free(source_of(source_));
  zip_ = nullptr;
  source_ = nullptr;
  contents_.clear();
}

bool Archive::open(std::string_view bytes) {
  discard();
  original_.assign(bytes);
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source =
      zip_source_buffer_create(original_.empty() ? nullptr : original_.data(), original_.size(), 0, &error);
  if (source == nullptr) {
    zip_error_fini(&error);
    return false;
  }
  // The source outlives the archive's close, which writes the new archive into it.
  zip_source_keep(source);
  zip_t* archive = zip_open_from_source(source, original_.empty() ? ZIP_TRUNCATE : ZIP_CHECKCONS, &error);
  zip_error_fini(&error);
  if (archive == nullptr) {
    zip_source_free(source);
    zip_source_free(source);
    return false;
  }
  zip_ = archive;
  source_ = source;
  return true;
}

int Archive::entry_count() const {
  if (zip_ == nullptr) return 0;
  const zip_int64_t n = zip_get_num_entries(archive_of(zip_), 0);
  return n < 0 ? 0 : static_cast<int>(n);
}

std::string Archive::entry_name(int i) const {
  if (zip_ == nullptr) return {};
  const char* name = zip_get_name(archive_of(zip_), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
  return name != nullptr ? name : "";
}

bool Archive::entry_stored(int i) const {
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_ == nullptr || zip_stat_index(archive_of(zip_), static_cast<zip_uint64_t>(i), 0, &st) != 0) return false;
  return (st.valid & ZIP_STAT_COMP_METHOD) != 0 && st.comp_method == ZIP_CM_STORE;
}

bool Archive::has(const std::string& name) const {
  return zip_ != nullptr && zip_name_locate(archive_of(zip_), name.c_str(), ZIP_FL_ENC_RAW) >= 0;
}

bool Archive::read(const std::string& name, std::string& content) const {
  content.clear();
  if (zip_ == nullptr) return false;
  zip_file_t* file = zip_fopen(archive_of(zip_), name.c_str(), ZIP_FL_ENC_RAW);
  if (file == nullptr) return false;
  char buf[16384];
  zip_int64_t n;
  while ((n = zip_fread(file, buf, sizeof buf)) > 0) content.append(buf, static_cast<std::size_t>(n));
  zip_fclose(file);
  return n == 0;
}

bool Archive::put(const std::string& name, std::string content, bool compress, std::time_t mtime) {
  if (zip_ == nullptr) return false;
  contents_.push_back(std::move(content));
  const std::string& data = contents_.back();
  zip_source_t* source = zip_source_buffer(archive_of(zip_), data.data(), data.size(), 0);
  if (source == nullptr) return false;
  const zip_int64_t at = zip_file_add(archive_of(zip_), name.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
  if (at < 0) {
    zip_source_free(source);
    return false;
  }
  const auto index = static_cast<zip_uint64_t>(at);
  return zip_set_file_compression(archive_of(zip_), index, compress ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 9) == 0 &&
         zip_file_set_mtime(archive_of(zip_), index, mtime, 0) == 0;
}

bool Archive::finish(std::string& bytes) {
  bytes.clear();
  if (zip_ == nullptr) return false;
  if (zip_close(archive_of(zip_)) != 0) {
    discard();
    return false;
  }
  zip_ = nullptr;
  zip_source_t* source = source_of(source_);
  bool ok = zip_source_open(source) == 0;
  if (ok) {
    char buf[16384];
    zip_int64_t n;
    while ((n = zip_source_read(source, buf, sizeof buf)) > 0) bytes.append(buf, static_cast<std::size_t>(n));
    ok = n == 0;
    zip_source_close(source);
  }
  discard();
  return ok && !bytes.empty();
}

#else  // built without libzip: no archive can be made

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

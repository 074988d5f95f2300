#pragma once

// One owner for each C handle the document layer uses. Nothing here is freed by hand elsewhere.

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlsave.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <memory>
#include <new>
#include <string>
#include <utility>

#include "document/error.h"

namespace quirelane::document {

struct xml_doc_deleter {
    void operator()(xmlDoc* p) const noexcept { xmlFreeDoc(p); }
};
struct xml_parser_ctxt_deleter {
    void operator()(xmlParserCtxt* p) const noexcept { xmlFreeParserCtxt(p); }
};
// Unlinks a node from its tree before freeing it with its subtree.
struct xml_node_deleter {
    void operator()(xmlNode* p) const noexcept {
        xmlUnlinkNode(p);
        xmlFreeNode(p);
    }
};
struct xml_char_deleter {
    void operator()(xmlChar* p) const noexcept { xmlFree(p); }
};
struct xml_buffer_deleter {
    void operator()(xmlBuffer* p) const noexcept { xmlBufferFree(p); }
};
struct xml_output_buffer_deleter {
    void operator()(xmlOutputBuffer* p) const noexcept { xmlOutputBufferClose(p); }
};
// An archive that was not closed successfully is discarded: nothing is written.
struct zip_deleter {
    void operator()(zip_t* p) const noexcept { zip_discard(p); }
};
struct zip_source_deleter {
    void operator()(zip_source_t* p) const noexcept { zip_source_free(p); }
};
struct zip_file_deleter {
    void operator()(zip_file_t* p) const noexcept { zip_fclose(p); }
};

using xml_doc_ptr = std::unique_ptr<xmlDoc, xml_doc_deleter>;
using xml_parser_ctxt_ptr = std::unique_ptr<xmlParserCtxt, xml_parser_ctxt_deleter>;
using xml_node_ptr = std::unique_ptr<xmlNode, xml_node_deleter>;
using xml_char_ptr = std::unique_ptr<xmlChar, xml_char_deleter>;
using xml_buffer_ptr = std::unique_ptr<xmlBuffer, xml_buffer_deleter>;
using xml_output_buffer_ptr = std::unique_ptr<xmlOutputBuffer, xml_output_buffer_deleter>;
using zip_ptr = std::unique_ptr<zip_t, zip_deleter>;
using zip_source_ptr = std::unique_ptr<zip_source_t, zip_source_deleter>;
using zip_file_ptr = std::unique_ptr<zip_file_t, zip_file_deleter>;

// A file descriptor, closed when its owner goes. release() hands it on; -1 means none.
class unique_fd {
  public:
    unique_fd() = default;
    explicit unique_fd(int fd) noexcept : fd_(fd) {}
    unique_fd(unique_fd&& other) noexcept : fd_(other.release()) {}
    unique_fd& operator=(unique_fd&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    ~unique_fd() { reset(); }

    int get() const noexcept { return fd_; }
    explicit operator bool() const noexcept { return fd_ >= 0; }
    int release() noexcept { return std::exchange(fd_, -1); }
    void reset(int fd = -1) noexcept {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

  private:
    int fd_ = -1;
};

// A libzip error record: initialised when made, finalised when its owner goes.
class zip_error_owner {
  public:
    zip_error_owner() noexcept { zip_error_init(&error_); }
    // An error record holding libzip's error `code`, for its text.
    explicit zip_error_owner(int code) noexcept { zip_error_init_with_code(&error_, code); }
    ~zip_error_owner() { zip_error_fini(&error_); }
    zip_error_owner(const zip_error_owner&) = delete;
    zip_error_owner& operator=(const zip_error_owner&) = delete;

    zip_error_t* get() noexcept { return &error_; }
    const zip_error_t* get() const noexcept { return &error_; }
    // libzip's text for the error; the record keeps it.
    const char* text() noexcept { return zip_error_strerror(&error_); }

  private:
    zip_error_t error_;
};

// A zlib stream that deflates raw (no zlib header), at `level`, with deflate's whole window and
// zlib's largest memory level, as libzip deflates its entries; ended when its owner goes. Throws
// std::bad_alloc when zlib has no memory for it, quirelane::error when zlib refuses the level.
class raw_deflate_stream {
  public:
    explicit raw_deflate_stream(int level) {
        const int made = deflateInit2(&stream_, level, Z_DEFLATED, -MAX_WBITS, MAX_MEM_LEVEL,
                                      Z_DEFAULT_STRATEGY);
        if (made == Z_MEM_ERROR) throw std::bad_alloc();
        if (made != Z_OK) throw error("zlib cannot deflate at level " + std::to_string(level));
    }
    ~raw_deflate_stream() { deflateEnd(&stream_); }
    raw_deflate_stream(const raw_deflate_stream&) = delete;
    raw_deflate_stream& operator=(const raw_deflate_stream&) = delete;

    z_stream* get() noexcept { return &stream_; }

  private:
    z_stream stream_{};
};

}  // namespace quirelane::document

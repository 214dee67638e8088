#pragma once
// What a request handler answers. The server sends it once the handler
// returns: the status, the headers, then either a file or ContentText.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/http/mime_table.h"
#include "platform/runtime/unique_fd.h"

namespace http {

// The standard reason phrase of a status code ("Not Found"); "Unknown" for a
// code that has none.
std::string statusText(int code);

// A regular file opened for sending. The descriptor stays open until the
// response has been sent, so the file is streamed in pieces, never read whole.
class TServedFile {
 public:
  // Opens the file; EHTTPServerError when it cannot be opened or is not a
  // regular file (a folder, a device, a pipe).
  explicit TServedFile(const std::string& fileName);
  // The same for a file the caller has opened already (for reading).
  TServedFile(rtl::UniqueFd fd, const std::string& fileName);
  ~TServedFile();
  TServedFile(const TServedFile&) = delete;
  TServedFile& operator=(const TServedFile&) = delete;

  const std::string& FileName() const { return fileName_; }
  int64_t Size() const { return size_; }
  int Descriptor() const { return fd_.get(); }
  // Reads up to length bytes at offset; the count read, 0 at the end, -1 on error.
  int64_t ReadAt(int64_t offset, char* buffer, int64_t length) const;

 private:
  std::string fileName_;
  rtl::UniqueFd fd_;
  int64_t size_ = 0;
};

class THTTPResponseInfo {
 public:
  // mimeTable gives ServeFile its content types; it must outlive the object.
  explicit THTTPResponseInfo(const TMimeTable& mimeTable) : mimeTable_(&mimeTable) {}

  // The status code, 200 unless set.
  int ResponseNo() const { return responseNo_; }
  void SetResponseNo(int code) { responseNo_ = code; }
  // The text set, or else the standard text of ResponseNo. It is for pages
  // to show ("<h1>Not Found</h1>"): the status line itself always carries
  // the standard text.
  std::string ResponseText() const;
  void SetResponseText(std::string text) { responseText_ = std::move(text); }

  // "" unless set; the response then goes out as "text/html".
  const std::string& ContentType() const { return contentType_; }
  // EHTTPServerError for a text holding a line break.
  void SetContentType(std::string type);
  const std::string& ContentText() const { return contentText_; }
  void SetContentText(std::string text) {
    contentText_ = std::move(text);
    contentPieces_.clear();
  }
  // The text, moved out (for the server once the handler has returned).
  std::string TakeContentText() { return std::move(contentText_); }

  // The body as texts sent one after another as they stand, in place of
  // ContentText: a text kept between requests and shared by the answers
  // that send it goes out without being copied. A null piece counts as
  // empty.
  using TContentPiece = std::shared_ptr<const std::string>;
  void SetContentPieces(std::vector<TContentPiece> pieces) {
    contentPieces_ = std::move(pieces);
    contentText_.clear();
  }
  const std::vector<TContentPiece>& ContentPieces() const { return contentPieces_; }

  // When not empty, the response carries WWW-Authenticate: Basic realm="...",
  // which asks a browser for a user name and password (with status 401).
  const std::string& AuthRealm() const { return authRealm_; }
  void SetAuthRealm(std::string realm);

  // Further response headers. EHTTPServerError for a name that is not an
  // HTTP token or a value holding a line break, so nothing a handler copies
  // from a request can add headers of its own.
  void AddCustomHeader(std::string_view name, std::string_view value);
  const std::vector<std::pair<std::string, std::string>>& CustomHeaders() const {
    return customHeaders_;
  }

  // Answers with a file: opens it (EHTTPServerError when it cannot be opened
  // or is not a regular file, and nothing changes), sets ContentType from the
  // MIME table when it is empty, and returns the file's size, which goes out
  // as Content-Length. The file replaces ContentText and the pieces. For
  // HEAD the type and length go out without the body, as for every HEAD
  // answer.
  int64_t ServeFile(const std::string& fileName);
  // The same for a file the caller has opened already; fileName gives its
  // content type.
  int64_t ServeFile(rtl::UniqueFd fd, const std::string& fileName);
  const std::shared_ptr<TServedFile>& File() const { return file_; }

 private:
  const TMimeTable* mimeTable_;
  int responseNo_ = 200;
  std::string responseText_;
  std::string contentType_;
  std::string contentText_;
  std::vector<TContentPiece> contentPieces_;
  std::string authRealm_;
  std::vector<std::pair<std::string, std::string>> customHeaders_;
  std::shared_ptr<TServedFile> file_;
};

}  // namespace http

#pragma once
// TWebBrowser: a page preview inside a form (library vantorel_vcl_web).
//
// Navigate(url) fetches the page on a worker thread - http:// and https://
// through cpp-httplib's client, following redirects; file:// URLs and
// plain paths from disk - and shows it in a text browser: HTML as rich
// text (links navigate; pictures and other resources are not fetched),
// anything else as plain text. The main thread never waits for the
// network. A page that cannot be had shows a short error text instead. A
// newer Navigate stops the one still loading. Of a long or deeply nested
// page the view gets only what it lays out quickly (layout_budget.h).

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/vcl/win_control.h"

namespace vcl {

class TWebBrowser : public TWinControl {
  VCL_CLASS(TWebBrowser)
 public:
  explicit TWebBrowser(TComponent* owner);
  ~TWebBrowser() override;

  // Starts loading url; any thread. An empty url shows an empty page.
  void Navigate(const std::string& url);
  // Shows content as the page at url, fetched by the caller (a client with
  // limits of its own): no request is made. contentType is the server's
  // Content-Type; empty, the content is looked at. A load still running is
  // stopped. The view gets what layout_budget.h lets through.
  void LoadDocument(const std::string& url, const std::string& content,
                    const std::string& contentType);
  // Stops a load still running; the page shown stays.
  void Stop();
  // The address last navigated to.
  std::string LocationURL() const;
  // A page is being loaded.
  bool Busy() const;
  // What is shown: the page as it came (HTML source for an HTML page)
  // within the layout budget, or the error text of a load that failed.
  std::string DocumentText() const;
  // The page shown is HTML.
  bool DocumentIsHtml() const;

  // A link of the page shown was clicked: a handler may set cancel, and the
  // browser then loads nothing (its owner fetches the page its own way).
  std::function<void(TObject* sender, const std::string& url, bool& cancel)> OnBeforeNavigate2;

  // Largest page shown; a longer one fails to load.
  static constexpr int64_t kMaxPageBytes = 8 * 1024 * 1024;

  // One page being loaded (the worker's side; no part of a form's code).
  struct Load;

 protected:
  QWidget* CreateView(QWidget* parent) override;
  void UpdateView(uint32_t aspects) override;
  void ApplyColors(QPalette& palette) const override;

 private:
  void loaded(const std::shared_ptr<Load>& load);

  std::string url_;
  std::string text_;
  bool html_ = false;
  uint64_t shown_ = 0;             // counts the pages shown, for the view
  std::shared_ptr<Load> running_;  // guarded by the state lock
};

}  // namespace vcl

// The browser of the help pages: local HTML pages (Qt's rich-text subset) with back and forward,
// and printing without a dialog. It fetches nothing from outside: a link to anything but a
// local HTML page of the pages' folder goes to the desktop's handler (ShellExecute), and a page
// shows only pictures and style sheets that are local files.
#pragma once

#include <memory>
#include <string>

#include "platform/vcl/controls.h"

namespace korvane::vcl {

class THelpBrowser : public TWinControl {
 public:
  explicit THelpBrowser(TComponent* AOwner);
  ~THelpBrowser() override;

  // Shows a local HTML file (a path; a "#name" after it scrolls to that anchor). The first page
  // shown sets the pages' folder: links within it are followed here. A missing file shows a
  // page that says so (false); the history gets the file either way, as a browser's would.
  bool Navigate(const std::string& file);
  // One step back or forward in the history; false (nothing changes) when there is none.
  bool GoBack();
  bool GoForward();
  bool CanGoBack() const;
  bool CanGoForward() const;
  // The file shown (its path as given or resolved from a link), empty before the first page.
  std::string LocationFile() const;
  // The page's title, or empty.
  std::string LocationName() const;
  // The folder whose pages are followed in the browser; set by the first Navigate.
  const std::string& PageFolder() const;
  void SetPageFolder(const std::string& folder);
  // Prints the page shown to the default printer without asking, or into a PDF file when one
  // is named. False, with a line on stderr, when there is no printer or nothing is shown.
  bool Print(const std::string& pdfFile = {});
  // Handles a link of the page shown as a click on it does (for the program's own links too):
  // followed here when it is a local page of the folder, else handed to ShellExecute.
  void FollowLink(const std::string& href);

  TNotifyEvent OnNavigateComplete;

 private:
  struct Private;
  std::unique_ptr<Private> b_;
};

}  // namespace korvane::vcl

/*
 * Wraps a QTextBrowser that has its own link handling switched off, so clicks and the program's
 * own links both go through FollowLink. That either shows the page here, by way of Navigate or a
 * jump to an anchor, or hands the address to ShellExecute. The page folder decides between the two
 * and is filled in by the first Navigate if still empty. Pages, pictures and style sheets are read
 * through loadResource, which refuses anything that is not a local file.
 */
#include "platform/vcl/help_browser.h"

#include <QDir>
#include <QFileInfo>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>
#include <cstdio>

#include "platform/vcl/dialogs.h"
#include "platform/vcl/internal.h"

namespace korvane::vcl {

using detail::Q;
using detail::S;

namespace {

// A local file of the path given, or of the same name in another case when only that exists
// (the pages were written on a system that ignores case); the path itself when neither does.
QString FindLocal(const QString& path) {
  const QFileInfo info(path);
  if (info.exists()) return path;
  const QDir dir = info.dir();
  if (!dir.exists()) return path;
  // Only the file name is matched without regard to case; the directory part must exist as
  // written. For Intro.htm, a file intro.HTM in the same directory is found.
  for (const QString& name : dir.entryList(QDir::Files))
    if (name.compare(info.fileName(), Qt::CaseInsensitive) == 0) return dir.filePath(name);
  return path;
}

QString MissingPage(const QString& path) {
  return "<html><head><title>Page not found</title></head><body><h2>Page not found</h2><p>The page " +
         path.toHtmlEscaped() + " cannot be found.</p></body></html>";
}

// Loads local files only: a page, or a picture or style sheet of one. Nothing else is fetched.
class HelpTextBrowser : public QTextBrowser {
 public:
  QVariant loadResource(int type, const QUrl& name) override {
    // Relative names in a page, such as a picture's, are taken from the address of the page shown.
    const QUrl url = name.isRelative() ? source().resolved(name) : name;
    if (!url.isLocalFile()) return {};
    const QString path = FindLocal(url.toLocalFile());
    if (!QFileInfo(path).isFile()) {
      // Only a page gets the replacement text; a missing picture or style sheet yields an empty
      // result.
      if (type == QTextDocument::HtmlResource) return MissingPage(url.toLocalFile());
      return {};
    }
    QUrl found = QUrl::fromLocalFile(path);
    return QTextBrowser::loadResource(type, found);
  }
};

}  // namespace

struct THelpBrowser::Private {
  // A plain pointer: destroying Private does not delete the widget.
  HelpTextBrowser* view = nullptr;
  std::string folder;
};

THelpBrowser::THelpBrowser(TComponent* AOwner) : TWinControl(AOwner), b_(std::make_unique<Private>()) {
  b_->view = new HelpTextBrowser();
  // Links are ours to follow: a page of the folder here, anything else by the desktop.
  b_->view->setOpenLinks(false);
  b_->view->setOpenExternalLinks(false);
  AdoptWidget(b_->view);
  SetColor(clWindow);
  SetBounds(0, 0, 300, 200);
  SetTabStop(true);
  QObject::connect(b_->view, &QTextBrowser::anchorClicked, [this](const QUrl& url) { FollowLink(S(url.toString())); });
  QObject::connect(b_->view, &QTextBrowser::sourceChanged, [this](const QUrl&) {
    if (OnNavigateComplete) OnNavigateComplete(this);
  });
}

// Defined here because unique_ptr needs the complete Private to delete it, and the header only
// declares that type.
THelpBrowser::~THelpBrowser() = default;

bool THelpBrowser::Navigate(const std::string& file) {
  QString path = Q(file), fragment;
  // The anchor is split off first, since the file lookups below must see a bare path:
  // /help/a.html#top becomes /help/a.html and top.
  if (const qsizetype hash = path.indexOf('#'); hash >= 0) {
    fragment = path.mid(hash + 1);
    path.truncate(hash);
  }
  path = FindLocal(QFileInfo(path).absoluteFilePath());
  // Set even when the file is missing, and kept by later calls; only SetPageFolder changes it
  // afterwards.
  if (b_->folder.empty()) b_->folder = S(QFileInfo(path).absolutePath());
  QUrl url = QUrl::fromLocalFile(path);
  if (!fragment.isEmpty()) url.setFragment(fragment);
  const bool exists = QFileInfo(FindLocal(path)).isFile();
  // The same address again would not reload: the file may have come or gone since.
  if (b_->view->source() == url)
    b_->view->reload();
  else
    b_->view->setSource(url, QTextDocument::HtmlResource);
  return exists;
}

bool THelpBrowser::GoBack() {
  if (!b_->view->isBackwardAvailable()) return false;
  b_->view->backward();
  return true;
}

bool THelpBrowser::GoForward() {
  if (!b_->view->isForwardAvailable()) return false;
  b_->view->forward();
  return true;
}

bool THelpBrowser::CanGoBack() const { return b_->view->isBackwardAvailable(); }
bool THelpBrowser::CanGoForward() const { return b_->view->isForwardAvailable(); }

std::string THelpBrowser::LocationFile() const {
  const QUrl source = b_->view->source();
  return source.isLocalFile() ? S(source.toLocalFile()) : std::string();
}

std::string THelpBrowser::LocationName() const { return S(b_->view->documentTitle()); }

const std::string& THelpBrowser::PageFolder() const { return b_->folder; }

void THelpBrowser::SetPageFolder(const std::string& folder) {
  // Made absolute because FollowLink compares it with absolute file paths. An empty folder sends
  // every link to ShellExecute until the next Navigate sets one.
  b_->folder = folder.empty() ? std::string() : S(QFileInfo(Q(folder)).absoluteFilePath());
}

void THelpBrowser::FollowLink(const std::string& href) {
  const QUrl link(Q(href));
  const QUrl url = link.isRelative() ? b_->view->source().resolved(link) : link;
  if (url.isLocalFile() && !b_->folder.empty()) {
    // Resolving the .. parts comes before the folder test: /help/../other/a.html becomes
    // /other/a.html and no longer counts as inside /help.
    const QString path = QDir::cleanPath(url.toLocalFile());
    // The closing slash keeps a sibling with the same beginning out: /helpers/a.html does not
    // start with /help/.
    const QString folder = QDir::cleanPath(Q(b_->folder)) + "/";
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (path.startsWith(folder) && (suffix == "html" || suffix == "htm")) {
      // Within the page shown, only the anchor changes.
      if (url.adjusted(QUrl::RemoveFragment) == b_->view->source().adjusted(QUrl::RemoveFragment))
        b_->view->setSource(url, QTextDocument::HtmlResource);
      else
        Navigate(S(path) + (url.hasFragment() ? "#" + S(url.fragment()) : std::string()));
      return;
    }
  }
  // Reached by web addresses, local files outside the folder and files in it that are not HTML.
  // Local files are passed as plain paths rather than file URLs.
  ShellExecute(url.isLocalFile() ? S(url.toLocalFile()) : S(url.toString()));
}

bool THelpBrowser::Print(const std::string& pdfFile) {
  if (b_->view->source().isEmpty()) {
    std::fprintf(stderr, "korvane: no help page to print\n");
    return false;
  }
  QPrinter printer(QPrinter::HighResolution);
  if (!pdfFile.empty()) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(Q(pdfFile));
  } else {
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    // Checked before printing starts, so a system without a default printer gets a message and
    // false.
    if (info.isNull()) {
      std::fprintf(stderr, "korvane: no printer; the help page is not printed\n");
      return false;
    }
    printer.setPrinterName(info.printerName());
  }
  b_->view->document()->print(&printer);
  // print() returns nothing, so a failure shows only in the printer's state afterwards.
  if (printer.printerState() == QPrinter::Error) {
    std::fprintf(stderr, "korvane: the help page could not be printed\n");
    return false;
  }
  return true;
}

}  // namespace korvane::vcl

// The help browser: local pages with back and forward, links followed only within the pages'
// folder (everything else to the desktop's handler, nothing fetched), printing into a file; and
// the header control's sections and edges.
#include <QTest>
#include <QTextBrowser>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/vcl/vcl.h"

using namespace korvane::vcl;
namespace fs = std::filesystem;

namespace {

// Writes a few linked pages into a temporary folder before each browser test and drives a
// THelpBrowser through them. The page outside.html lies one level above the pages' folder, so a
// link that leaves the folder has a real target. Whatever the browser hands to the desktop is
// caught by a shell hook and collected in shell, so nothing is opened. The header control test at
// the end uses none of this and checks section edges and drawing on a form of its own.
class HelpBrowser : public ::testing::Test {
 protected:
  fs::path root = fs::path(::testing::TempDir()) / ("help_browser_" + std::to_string(::getpid()));
  fs::path pages = root / "Help";
  TForm form{nullptr};
  THelpBrowser* browser = nullptr;
  std::vector<std::string> shell;
  TShellHook oldHook;

  void SetUp() override {
    // Clears what an interrupted run with the same process number may have left behind.
    fs::remove_all(root);
    fs::create_directories(pages);
    Page("index.html", "Contents", "<a href='page1.html'>one</a>");
    Page("page1.html", "One", "<a href='page2.html'>two</a>");
    Page("page2.html", "Two", "<p>two</p><a name='part'></a><p>part</p>");
    std::ofstream(root / "outside.html") << "<html><title>Outside</title></html>";
    browser = new THelpBrowser(&form);
    browser->SetParent(&form);
    browser->SetBounds(0, 0, 400, 300);
    oldHook = SetShellHook([this](const std::string& target) {
      shell.push_back(target);
      return true;
    });
  }
  void TearDown() override {
    // The hook captures this fixture, so it has to be replaced before the fixture is destroyed.
    SetShellHook(oldHook);
    fs::remove_all(root);
  }
  // The title written here is what LocationName reports. Tests may call this for further pages
  // once SetUp has made the folder.
  void Page(const std::string& name, const std::string& title, const std::string& body) {
    std::ofstream(pages / name) << "<html><head><title>" << title << "</title></head><body>" << body
                                << "</body></html>";
  }
  // Gives the file name without its folder; for a page that was not found it is the name that was
  // asked for.
  std::string Shown() const { return fs::path(browser->LocationFile()).filename().string(); }
};

TEST_F(HelpBrowser, BackAndForwardWalkTheHistory) {
  EXPECT_FALSE(browser->GoBack());
  for (const char* name : {"index.html", "page1.html", "page2.html"})
    EXPECT_TRUE(browser->Navigate((pages / name).string())) << name;
  EXPECT_EQ(browser->LocationName(), "Two");
  EXPECT_FALSE(browser->GoForward());
  EXPECT_TRUE(browser->GoBack());
  // Three visits leave the browser on the third page, and two steps back reach the first. A
  // further step is refused and must not change the page.
  EXPECT_TRUE(browser->GoBack());
  EXPECT_EQ(Shown(), "index.html");
  EXPECT_FALSE(browser->GoBack()) << "no page before the first";
  EXPECT_EQ(Shown(), "index.html");
  EXPECT_TRUE(browser->GoForward());
  EXPECT_EQ(Shown(), "page1.html");
  // A new page drops what lay ahead.
  browser->Navigate((pages / "index.html").string());
  // From page1, the second entry, the new visit replaces page2. The history is now index, page1,
  // index, so one step back shows page1.
  EXPECT_FALSE(browser->CanGoForward());
  EXPECT_TRUE(browser->GoBack());
  EXPECT_EQ(Shown(), "page1.html");
}

TEST_F(HelpBrowser, AMissingPageSaysSoAndKeepsItsPlaceInTheHistory) {
  browser->Navigate((pages / "index.html").string());
  // The result is false, yet the failed visit takes its own entry in the history, which is why a
  // single step back returns to the contents page.
  EXPECT_FALSE(browser->Navigate((pages / "gone.html").string()));
  EXPECT_EQ(browser->LocationName(), "Page not found");
  EXPECT_TRUE(browser->GoBack());
  EXPECT_EQ(browser->LocationName(), "Contents");
}

// Links as the pages may hold them: local pages of the folder are shown here (found without
// regard to case), everything else goes to the desktop and the page stays.
TEST_F(HelpBrowser, LinksStayInThePagesFolderAndTheRestGoesToTheDesktop) {
  // An empty shellTarget means that nothing may reach the desktop.
  struct Case {
    const char* href;
    const char* shown;  // the page shown afterwards
    std::string shellTarget;
  };
  // A missing page inside the folder is still shown here, as not found. The outside page exists
  // but lies above the folder, and picture.png lies inside but is no page, so both go to the
  // desktop with their full path.
  const std::vector<Case> cases = {
      {"page1.html", "page1.html", ""},
      {"PAGE2.HTML#part", "page2.html", ""},
      {"#part", "index.html", ""},
      {"missing.html", "missing.html", ""},
      {"https://example.org/help", "index.html", "https://example.org/help"},
      {"mailto:someone@example.org", "index.html", "mailto:someone@example.org"},
      {"../outside.html", "index.html", (root / "outside.html").string()},
      {"picture.png", "index.html", (pages / "picture.png").string()},
  };
  for (const Case& c : cases) {
    // Every case starts again from the contents page, because relative links and a bare #part are
    // resolved against the page shown.
    browser->Navigate((pages / "index.html").string());
    shell.clear();
    browser->FollowLink(c.href);
    EXPECT_EQ(Shown(), c.shown) << c.href;
    // Compares the whole list, so a target handed over twice would fail as well.
    EXPECT_EQ(shell, c.shellTarget.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.shellTarget})
        << c.href;
  }
}

// A link taken with the keyboard (Tab to it, Enter) goes the same way as FollowLink.
TEST_F(HelpBrowser, ALinkTakenByTheUserIsFollowed) {
  Page("web.html", "Web", "<a href='https://example.org/'>web</a>");
  form.Show();
  auto* view = static_cast<QTextBrowser*>(browser->Widget());
  view->setFocus();
  // Each page has a single link, so one Tab selects it and Enter follows it. The first goes to the
  // desktop, the second to page1 in the browser, so the hook must hear of only one.
  for (const char* page : {"web.html", "index.html"}) {
    browser->Navigate((pages / page).string());
    QTest::keyClick(view, Qt::Key_Tab);
    QTest::keyClick(view, Qt::Key_Return);
  }
  EXPECT_EQ(shell, std::vector<std::string>{"https://example.org/"});
  EXPECT_EQ(Shown(), "page1.html");
}

TEST_F(HelpBrowser, PrintsThePageIntoAFileAndNothingWithoutAPage) {
  const std::string pdf = (root / "page.pdf").string();
  EXPECT_FALSE(browser->Print(pdf)) << "no page shown yet";
  EXPECT_FALSE(fs::exists(pdf));
  browser->Navigate((pages / "page1.html").string());
  EXPECT_TRUE(browser->Print(pdf));
  std::ifstream in(pdf, std::ios::binary);
  // The first five bytes are the signature of a PDF file, enough to tell that a document was
  // written.
  std::string head(5, '\0');
  in.read(head.data(), 5);
  EXPECT_EQ(head, "%PDF-");
}

TEST(HeaderControl, SectionsLieSideBySideFromTheirWidths) {
  TForm form{nullptr};
  auto* header = new THeaderControl(&form);
  header->SetParent(&form);
  header->SetBounds(0, 0, 480, 17);
  // The widths add up to 480, the width of the control.
  const std::vector<std::pair<int, const char*>> sections = {
      {50, "Nr."}, {200, "Player"}, {130, "Source"}, {50, "Year"}, {50, "Result"}};
  for (const auto& [width, text] : sections) {
    THeaderSection* s = header->Sections()->Add();
    s->SetWidth(width);
    s->SetText(text);
  }
  ASSERT_EQ(header->Sections()->Count(), 5);
  std::vector<std::pair<int, int>> edges;
  // Left is the sum of the widths before a section, and Right adds its own: the third lies from 50
  // + 200 = 250 to 380.
  for (int i = 0; i < 5; ++i) edges.emplace_back(header->Sections()->Items(i)->Left(), header->Sections()->Items(i)->Right());
  EXPECT_EQ(edges, (std::vector<std::pair<int, int>>{{0, 50}, {50, 250}, {250, 380}, {380, 430}, {430, 480}}));
  EXPECT_EQ(header->Sections()->Items(2)->Text(), "Source");
  EXPECT_EQ(header->Sections()->Items(3)->Index(), 3);
  // A wider section moves those after it; no width is negative.
  header->Sections()->Items(1)->SetWidth(210);
  // A negative width becomes 0. Section 3 then starts at 50 + 210 + 130 = 390, and section 4
  // starts at the same place.
  header->Sections()->Items(3)->SetWidth(-5);
  EXPECT_EQ(header->Sections()->Items(3)->Left(), 390);
  EXPECT_EQ(header->Sections()->Items(3)->Width(), 0);
  EXPECT_EQ(header->Sections()->Items(4)->Left(), 390);
  // With five sections the valid indices are 0 to 4; both sides of that range are refused.
  EXPECT_THROW(header->Sections()->Items(5), EStringListError);
  EXPECT_THROW(header->Sections()->Items(-1), EStringListError);

  // Drawn: each section a raised button, its right edge the dark shadow line.
  header->Repaint();
  const QImage* picture = header->Picture();
  ASSERT_NE(picture, nullptr);
  // The first section covers columns 0 to 49, so column 49 is its right edge and (30, 2) lies on
  // its face. The edge must be more than 40 of 255 lightness steps darker.
  const QColor face = picture->pixelColor(30, 2), edge = picture->pixelColor(49, 8);
  EXPECT_LT(edge.lightness(), face.lightness() - 40) << "no edge at the first section's right";
}

}  // namespace

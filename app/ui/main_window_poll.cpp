// The main window's side of the poll: the commands that start it, the lamps and progress, what a
// finished cycle changes on screen, topic alerts in the tray, and enclosure links.
#include <algorithm>

#include <QAction>
#include <QBoxLayout>
#include <QDesktopServices>
#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include "app/feed/web_address.h"
#include "app/poll/poll_cycle.h"
#include "app/settings/app_folders.h"
#include "app/settings/ini_file.h"
#include "app/settings/setting_keys.h"
#include "app/store/local_address.h"
#include "app/ui/banner_form.h"
#include "app/ui/busy_frame.h"
#include "app/ui/guarded.h"
#include "app/ui/list_tree_view.h"
#include "app/ui/main_window.h"
#include "app/ui/qt_text.h"
#include "app/ui/tool_button.h"
#include "app/ui/web_browser.h"
#include "app/widgets/button_message_box.h"
#include "xml/obj_model.h"

namespace wendrel::app {

namespace {

// The download gauge counts in thousandths, so that sizes past 2 GiB fit its int range.
constexpr int kGraphSteps = 1000;

}  // namespace

void TForm1::BuildPollButtons(QWidget* parent, QBoxLayout& row) {
  CrawlBtn = ToolButton(parent, QStyle::SP_DriveNetIcon, "Update Headlines", [this] { CrawlBtnClick(); });
  CrawlBtn->setObjectName("CrawlBtn");
  // The lamp beside the button is lit while a poll runs.
  CrawlingLED = new QToolButton(parent);
  CrawlingLED->setObjectName("CrawlingLED");
  CrawlingLED->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
  CrawlingLED->setToolTip("Update Articles");
  CrawlingLED->setAutoRaise(true);
  CrawlingLED->hide();
  row.addWidget(CrawlBtn);
  row.addWidget(CrawlingLED);
}

void TForm1::BuildPollIndicators() {
  CrawlProgress = new QProgressBar(this);
  CrawlProgress->setObjectName("CrawlProgress");
  CrawlProgress->setMaximumWidth(120);
  CrawlProgress->setTextVisible(false);
  CrawlProgress->hide();
  statusBar()->addPermanentWidget(CrawlProgress);

  connect(MPolled, &QAction::triggered, this, [this] {
    Guarded([this] {
      if (Poll) Poll->MPolledClick([this](std::string_view question) { return ConfirmYesNo(Q(question), this); });
    });
  });
}

void TForm1::StartPoll() {
  Poll = std::make_unique<PollCycle>(loop_, *this, state.SourceDom, state.TopicDom, dates_);
  CrawlBtnClickSeam = [this] { CrawlBtnClick(); };
  ShowArticlesSeam = [this](const std::string& url) { ShowArticles(url); };
  ArmNewTickerSeam = [this] {
    if (Poll) Poll->ArmNewTicker();
  };
}

void TForm1::UpdatePollSetup() {
  if (!Poll) return;
  const SetupValues& setup = state.Setup;
  PollSettings settings;
  settings.newsFolder = state.NewsFolder;
  settings.pollIntervalMs = setup.PollIntervalMs;
  settings.responseTimeMs = setup.ResponseTimeMs;
  settings.ticker = {setup.TickerHours, setup.TickerArticles};
  settings.networkClientMode = setup.NetworkClientMode;
  settings.podTypes = setup.PodTypes;
  settings.podFolder = setup.PodFolder;
  settings.podView = setup.PodView;
  Poll->UpdateSetup(std::move(settings));
}

void TForm1::ArmStartPoll() {
  // Polling right after start-up: one automatic poll shortly, then the regular interval.
  const SetupValues& setup = state.Setup;
  if (!Poll || setup.CrawlIntervalMs <= 0 || setup.CrawlIntervalMs == setup.PollIntervalMs) return;
  QTimer::singleShot(setup.CrawlIntervalMs, this, [this] {
    Guarded([this] {
      if (Poll) Poll->CrawlBtnClick(PollTrigger::CrawlTimer);
    });
  });
}

void TForm1::CrawlBtnClick() {
  if (Poll) Poll->CrawlBtnClick(PollTrigger::User);
}

void TForm1::ShowArticles(const std::string& url) {
  if (Poll) Poll->ShowArticles(url);
}

void TForm1::NoteBrowsing() {
  if (Poll) Poll->NoteBrowsing();
}

bool TForm1::FollowEnclosureLink(const std::string& url) {
  if (!Poll || !Poll->IsEnclosureLink(url)) return false;
  if (!Poll->Follow(url, state.Setup.PodView)) {
    const std::string message = NoPlayerMessage(url);
    LogError(message);
    ShowMessage(Q(message), kMbIconExclamation, this);
  }
  return true;
}

void TForm1::OfferToSave(const QString& url) {
  if (!Poll || !IsWebAddress(url.toStdString())) return;
  // A tab opened for the file alone has nothing to show: it goes.
  CloseBareTabs();
  // A page may ask again and again: what cannot be offered now is only said, never put in a box.
  if (Poll->enclosures().busy()) return BrowserStatusPanel->setText(Q(kDownloadRunningMessage));
  if (const SaveOffer offer = saveOffers_.Request(); offer != SaveOffer::Offer)
    return BrowserStatusPanel->setText(Q(SaveOfferDroppedText(offer, url.toStdString())));
  const std::optional<std::filesystem::path> file = AskSaveFile(Poll->enclosures().SavePath(url.toStdString()));
  const bool chosen = file && !file->empty();
  saveOffers_.Closed(!chosen);
  if (chosen) Poll->SaveAs(url.toStdString(), *file);
}

void TForm1::ShowPolling(bool polling) {
  WebPanel->SetBusy(polling);
  CrawlingLED->setVisible(polling);
  CrawlProgress->setVisible(polling);
  CrawlBtn->setEnabled(!polling);
  MUpdate->setEnabled(!polling);
  MPolled->setEnabled(!polling);
  if (Banner) {
    Banner->CrawlingLED->setVisible(polling);
    Banner->CrawlBtn->setEnabled(!polling);
  }
}

void TForm1::OnCycleStarted() {
  CrawlProgress->setRange(0, 0);
  ShowPolling(true);
  setWindowTitle("Wendrel ");
}

void TForm1::OnFeedProgress(const std::string& url, int done, int total) {
  setWindowTitle("Polling... " + QString::fromStdString(url));
  CrawlProgress->setRange(0, total);
  CrawlProgress->setValue(done);
}

void TForm1::OnCycleEnded(const CycleResult& result) {
  ShowPolling(false);
  setWindowTitle("Wendrel ");
  // A feed list or ticker file that could not be written is logged, and so is what became of a stored
  // archive (moved aside when damaged, cut by its cap); the poll goes on. A feed that fails is marked in
  // the tree and logged when it starts or stops failing.
  for (const FeedOutcome& feed : result.feeds) {
    if ((feed.url.empty() || feed.status == FeedStatus::Stored) && !feed.message.empty()) LogError(feed.message);
    if (!feed.url.empty()) NoteFeedOutcome(feed);
  }
  ShowFeedFailures();
  // The page shown (often the feed list with its counts) is read again.
  Web1->Refresh();
  // With the window hidden the ticker stands in for it. One already on screen is left as it is:
  // showing it again, still short of headlines, would arm another poll, and so on every two seconds.
  if (!isVisible() && !(Banner && Banner->isVisible())) PMShowBannerClick();
  if (result.polledDate) {
    state.Setup.LastPolled = *result.polledDate;
    state.Setup.PolledCaption = "[ Last Polled on " + *result.polledDate + " ]";
    MPolled->setText(QString::fromStdString(state.Setup.PolledCaption));
    MPolled->setVisible(true);
    TIniFile ini(SettingsFileName(state.AppFolder));
    const SettingKey& key = KeyOf(Setting::LastPolled);
    ini.WriteString(key.section, key.key, *result.polledDate);
    ini.UpdateFile();
  }
}

void TForm1::OnShowFile(const std::filesystem::path& articleFile) { Web1->Navigate(LocalAddress(articleFile)); }

void TForm1::OnDirectFetchFailed(const FeedOutcome& outcome) {
  QString text = "The feed " + QString::fromStdString(outcome.url) + " could not be fetched";
  if (!outcome.message.empty()) text += ": " + QString::fromStdString(outcome.message);
  BrowserStatusPanel->setText(text);
  NoteFeedOutcome(outcome);
  ShowFeedFailures();
}

void TForm1::NoteFeedOutcome(const FeedOutcome& outcome) {
  const std::string line = feedFailures_.Note(outcome);
  if (!line.empty()) LogError(line);
}

void TForm1::ShowFeedFailures() {
  if (!state.SourceDom || !state.SourceDom->loaded()) return;
  SourceView->listModel().SetMarks(feedFailures_.FailedNodes(state.SourceDom->dom().Document()));
}

void TForm1::OnNetworkClientReload() {
  // The poll has read the list the polling machine wrote; the tree starts over from its top.
  ShrinkBtnClick();
  LoadSource();
}

void TForm1::OnTickerItems(const std::vector<TickerItem>& items) {
  if (Banner) Banner->SetTickerItems(items);
}

void TForm1::OnTopicAlerts(const TopicAlerts& alerts) {
  if (!TaskIcon) return;
  QString hint = "Wendrel";
  for (const std::string& line : alerts.hintLines()) hint += "\r" + QString::fromStdString(line);
  TaskIcon->SetHint(hint);
  TaskIcon->SetImageIndex(alerts.imageIndex());
  // The alerts hold every look-up of the hits so far: the menu is rebuilt from them.
  TaskIcon->TrimMenu(kTrayMenuEntries);
  for (const LookUpEntry& entry : alerts.lookUps()) {
    TaskIcon->AddMenuEntry(Caption(Q(entry.caption)), QString::fromStdString(entry.hint),
                           [this, entry] { PMSearchClick(entry); });
  }
}

void TForm1::PMSearchClick(const LookUpEntry& entry) {
  PMShowFormClick();
  if (LocalSearchSeam) LocalSearchSeam(entry.hint, entry.tag == 1);
}

void TForm1::OnDownloadStarted(const std::string& url, const std::filesystem::path& file) {
  Graph->setRange(0, 0);
  Graph->show();
  StopBtn->show();
  BrowserStatusPanel->setText("Saving " + QString::fromStdString(url) + " as " + QString::fromStdString(file.string()));
}

void TForm1::OnDownloadProgress(long long received, long long total) {
  if (total <= 0) {
    // Unknown length: the gauge only shows that something is happening.
    Graph->setRange(0, 0);
    return;
  }
  Graph->setRange(0, kGraphSteps);
  Graph->setValue(static_cast<int>(std::min(received, total) * kGraphSteps / total));
}

void TForm1::OnDownloadEnded(const DownloadOutcome& outcome) {
  Graph->hide();
  StopBtn->hide();
  if (outcome.saved) {
    BrowserStatusPanel->setText("Saved " + QString::fromStdString(outcome.file.string()));
    return;
  }
  const std::string message = "The enclosure " + outcome.url + " was not saved: " + outcome.message;
  LogError(message);
  BrowserStatusPanel->setText(QString::fromStdString(message));
}

bool TForm1::OpenUrl(const std::string& url) {
  // Only web addresses reach the desktop's handlers; a file: or other link is never opened from here.
  const QUrl address(QString::fromStdString(url), QUrl::StrictMode);
  if (!address.isValid() || (address.scheme() != "http" && address.scheme() != "https")) return false;
  return QDesktopServices::openUrl(address);
}

}  // namespace wendrel::app

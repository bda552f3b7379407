/*
 * Exercises the reader's modal dialogs (setup, feed editor, topic dialog and category picker) on a
 * ReaderFixture. A DialogAnswers queue answers each dialog as it opens: its Then and Click entries
 * are used in the order the dialogs appear, and its shown list records each dialog's text. Each
 * test sets controls inside an answering callback and then saves, rejects or closes. It then
 * checks the values handed back, the settings read through Value, or the files written in the
 * fixture's folder.
 */
#include <QButtonGroup>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include "app/poll/poll_cycle.h"
#include "app/ui/add_form.h"
#include "app/ui/add_topic_form.h"
#include "app/ui/edit_form.h"
#include "app/ui/setup_form.h"
#include "tests/app/ui/reader_fixture.h"

namespace wendrel::app::testing {
namespace {

using Dialogs = ReaderFixture;

// Finds a page's save button by its caption, because the buttons are looked up page by page;
// returns null when the page has none.
QPushButton* SaveButtonOf(QWidget& page) {
  for (QPushButton* button : page.findChildren<QPushButton*>()) {
    if (button->text() == "Save Changes") return button;
  }
  return nullptr;
}

TEST_F(Dialogs, SetupSavesTheTabsAndTheWindowAppliesThem) {
  auto form = Start();
  DialogAnswers answers;
  answers.Then([](QDialog& dialog) {
    auto& setup = static_cast<TSetupForm&>(dialog);
    EXPECT_EQ(setup.Pages->currentIndex(), 0);
    EXPECT_EQ(setup.ZoomWholeSpin->value(), 1);
    EXPECT_EQ(setup.ZoomFractionSpin->value(), 0);
    // The whole part 1 plus fraction 5 gives the factor 1.5, stored as "15".
    setup.ZoomFractionSpin->setValue(5);
    // Clearing automatic polling stores Auto=0 and sets the poll interval to 0, both in the
    // window's state and in the running Poll.
    setup.AutoBox->setChecked(false);
    // Entered in seconds; the poll receives 45000 ms.
    setup.ResponseSpin->setValue(45);
    // Saving from page 3 also stores the zoom set on page 0, so one Save Changes button covers
    // every tab.
    SaveButtonOf(*setup.Pages->widget(3))->click();
  });
  form->MSetupClick();
  EXPECT_EQ(Value("Browser", "Zoom"), "15");
  EXPECT_EQ(Value("Articles", "Auto"), "0");
  EXPECT_DOUBLE_EQ(form->state.Setup.ZoomFactor, 1.5);
  EXPECT_EQ(form->state.Setup.PollIntervalMs, 0);
  EXPECT_EQ(form->Poll->settings().pollIntervalMs, 0);  // off
  EXPECT_EQ(form->Poll->settings().responseTimeMs, 45000);
}

TEST_F(Dialogs, SetupClosedUnsavedAsksAndNoKeepsItOpen) {
  auto form = Start();
  DialogAnswers answers;
  answers.Then([&](QDialog& dialog) {
    // With unsaved changes, reject asks first. The queued "No" keeps the dialog open, and the
    // later close asks again and gets "Yes".
    dialog.reject();
    EXPECT_TRUE(dialog.isVisible());
    dialog.close();
  });
  answers.Click("No");
  answers.Click("Yes");
  form->MSetupClick();
  // The entry before the two questions belongs to the setup dialog itself.
  EXPECT_EQ(answers.shown.mid(1), (QStringList{"No changes have been saved, would you like to Exit anyway?",
                                               "No changes have been saved, would you like to Exit anyway?"}));
  // Leaving without saving wrote no zoom to the settings.
  EXPECT_EQ(Value("Browser", "Zoom"), "-");
}

TEST_F(Dialogs, SetupNetworkClientWarnsOnceAndPodTypesAreKeptInLowerCase) {
  // Called for its side effect: it gives the pod folder its default file types, which the saved
  // list below begins with.
  auto form = Start();  // gives the pod folder its default types
  TSetupForm setup(folder.path());
  DialogAnswers answers;
  answers.Then([&](QDialog&) {
    setup.Pages->setCurrentWidget(setup.AdvancedTab);
    setup.NetworkSlaveBox->click();  // ticked: the notice
    setup.NetworkSlaveBox->click();  // cleared: the warning ticks it again
    EXPECT_TRUE(setup.NetworkSlaveBox->isChecked());
    setup.NetworkSlaveBox->click();  // cleared again: silently
    EXPECT_FALSE(setup.NetworkSlaveBox->isChecked());
    // Choosing tab location 1 brings up the restart notice that becomes shown[3].
    setup.TabGroup->button(1)->click();
    // Two additions, answered in turn with ".MP4", which is stored in lower case, and ".flacs",
    // which is rejected as no valid extension.
    setup.AddPodTypeBtn->click();
    setup.AddPodTypeBtn->click();
    setup.PodTypeList->clearSelection();
    setup.PodTypeList->setCurrentItem(nullptr);
    // With nothing selected, removing only asks for a file type.
    setup.RemovePodTypeBtn->click();
    SaveButtonOf(*setup.AdvancedTab)->click();
  });
  // These three answer the notice, the warning and the restart notice, in that order.
  answers.Click("OK");
  answers.Click("OK");
  answers.Click("OK");
  answers.Then([](QDialog& box) {
    box.findChild<QLineEdit*>()->setText(".MP4");
    ClickMessageBoxButton(box, "OK");
  });
  answers.Then([](QDialog& box) {
    box.findChild<QLineEdit*>()->setText(".flacs");
    ClickMessageBoxButton(box, "OK");
  });
  answers.Click("OK");
  answers.Click("OK");
  setup.Execute();
  // Eight entries: the setup dialog, three notices, the two input boxes and the two rejections.
  ASSERT_EQ(answers.shown.size(), 8);
  EXPECT_TRUE(answers.shown[1].startsWith("This option will cause this copy of Wendrel"));
  EXPECT_TRUE(answers.shown[2].startsWith("Please check with your network administrator"));
  EXPECT_EQ(answers.shown[3],
            "Changes to this option will not impact Wendrel until the program has been closed and restarted.");
  EXPECT_EQ(answers.shown[6], "not a valid file extension!");
  EXPECT_EQ(answers.shown[7], "Please select a file type.");
  EXPECT_EQ(Value("Application", "NetworkClient"), "0");
  EXPECT_EQ(Value("Application", "TabLocation"), "1");
  // The default types plus ".mp4"; ".flacs" never reaches the file.
  EXPECT_EQ(folder.Read("podfiles/podtype.dat"), ".mp3\r\n.mpg\r\n.pdf\r\n.mp4\r\n");
}

TEST_F(Dialogs, FeedEditorShowsRetentionAndSavesOnlyThroughItsButton) {
  TEditForm editor;
  struct Case {
    const char* name;
    FeedEditValues in;
    int spin;
    int staleItem;
    int period;
  } cases[] = {
      {"KeepCurrentOnly", {"Daily", "0", "2", "http://daily.example/rss", "News"}, 0, 1, 2},
      {"EmptyTakesDefaults", {"Daily", "", "", "http://daily.example/rss", "News"}, 2, 0, 1},
      {"NotNumbers", {"Daily", "x", "y", "http://daily.example/rss", "News"}, 2, 0, 1},
  };
  // A stale value of "0" opens on stale choice 1 with the spin at 0. Empty or non-numeric values
  // fall back to a spin of 2, stale choice 0 and period 1.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FeedEditValues values = c.in;
    DialogAnswers answers;
    answers.Then([&](QDialog&) {
      EXPECT_EQ(editor.windowTitle().toStdString(), c.in.address);
      EXPECT_EQ(editor.StaleSpin->value(), c.spin);
      EXPECT_EQ(editor.StaleGroup->checkedId(), c.staleItem);
      EXPECT_EQ(editor.PeriodGroup->checkedId(), c.period);
      editor.NavTitle->setText("Changed");
      // Rejecting discards the edited title, so the values still hold "Daily".
      editor.reject();
    });
    editor.Execute(values);
    EXPECT_EQ(values.title, "Daily");
  }

  FeedEditValues values{"Daily", "0", "2", "http://daily.example/rss", "News"};
  DialogAnswers answers;
  answers.Then([&](QDialog&) {
    editor.StaleGroup->button(0)->click();  // from "current only" the spin goes to 1
    EXPECT_EQ(editor.StaleSpin->value(), 1);
    // Setting the spin to 0 switches the stale choice to id 1, the reverse of the step above.
    editor.StaleSpin->setValue(0);
    EXPECT_EQ(editor.StaleGroup->checkedId(), 1);
    editor.StaleGroup->button(0)->click();
    editor.StaleSpin->setValue(7);
    editor.NavTitle->setText("Morning");
    // Only the save button writes the controls back: title and stale change, and the untouched
    // period stays "2".
    editor.SaveBtn->click();
  });
  editor.Execute(values);
  EXPECT_EQ(values.title, "Morning");
  EXPECT_EQ(values.stale, "7");
  EXPECT_EQ(values.period, "2");
}

TEST_F(Dialogs, TopicDialogTakesEnterLikeItsButton) {
  TopicValues values{"linux", true, false};
  TAddTopicForm dialog(values, "Edit Topic", "Save Edit");
  EXPECT_EQ(dialog.AddBtn->text(), "Save Edit");
  EXPECT_TRUE(dialog.CaseBox->isChecked());
  DialogAnswers answers;
  answers.Then([&](QDialog&) {
    dialog.PhraseEdit->setText("free software");
    dialog.ExactPhraseBox->setChecked(true);
    // Return in the phrase field accepts the dialog as its button would, so Execute returns true
    // with the new phrase.
    QTest::keyClick(dialog.PhraseEdit, Qt::Key_Return);
  });
  EXPECT_TRUE(dialog.Execute(values));
  EXPECT_EQ(values.phrase, "free software");
  EXPECT_TRUE(values.exactPhrase);
  // The case box was never touched, so caseSensitive keeps the value passed in.
  EXPECT_TRUE(values.caseSensitive);
}

TEST_F(Dialogs, CategoryPickerSelectsANestedCategoryAndKeepsItsSize) {
  auto form = Start();
  TAddForm picker(*form->SourceView, folder.path());
  ASSERT_EQ(picker.TitleListBox->count(), 4);  // News, Sport, World, Tech
  DialogAnswers answers;
  answers.Then([&](QDialog&) {
    // The size set while the dialog is open is what ends up in the AddForm section.
    picker.resize(300, 200);
    QListWidgetItem* world = picker.TitleListBox->item(2);
    ASSERT_EQ(world->text(), "World");
    picker.TitleListBox->setCurrentItem(world);
    // Emitting itemClicked directly stands in for the user's click that picks and confirms a
    // category.
    emit picker.TitleListBox->itemClicked(world);
  });
  const CategoryPick pick = picker.Execute();
  // World is nested under Sport, so selecting it in the tree also expands Sport.
  const int world = NodeNamed(form->SourceView->tree(), "World");
  EXPECT_TRUE(pick.SubscribeConfirmed);
  EXPECT_EQ(pick.PickedCategoryIndex, 2);
  EXPECT_EQ(pick.SelectedSourceIndex, world);
  EXPECT_EQ(form->SourceView->SelectedNode(), world);
  EXPECT_TRUE(form->SourceView->isExpanded(
      form->SourceView->listModel().IndexOf(NodeNamed(form->SourceView->tree(), "Sport"))));
  EXPECT_EQ(Value("AddForm", "Width"), "300");
  EXPECT_EQ(Value("AddForm", "Height"), "200");
}

TEST_F(Dialogs, CategoryPickerOverATreeWithoutCategoriesConfirmsNothing) {
  ListTreeView empty("SourceView");
  TAddForm picker(empty, folder.path());
  EXPECT_EQ(picker.TitleListBox->count(), 0);
  DialogAnswers answers;
  // Closing without a pick leaves SubscribeConfirmed false and the index at -1.
  answers.Then([&](QDialog&) { picker.close(); });
  const CategoryPick pick = picker.Execute();
  EXPECT_FALSE(pick.SubscribeConfirmed);
  EXPECT_EQ(pick.PickedCategoryIndex, -1);
}

}  // namespace
}  // namespace wendrel::app::testing

// Project files: saving the collection with an edit and loading it again, a declined
// overwrite, a damaged project that changes nothing on the page, and a collection whose paths
// a project cannot hold, with the commands against scripted answers. In the real window: the
// file dialog saves and loads, the start opens again what was open, and work that no project
// holds is never dropped without a question.

#include "gui/project/ProjectCommands.h"
#include "core/config/IniFile.h"
#include "gui/app/TForm1.h"
#include "page/PageRenderer.h"

#include "FakeCommandHost.h"
#include "support/ModalSteps.h"
#include "support/TempDir.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Purpose = session::FileQuestion::Purpose;

std::vector<std::string> Titles(const AlbumList& albums) {
    std::vector<std::string> titles;
    for (const auto& tracks : albums.Tracks) {
        for (const TrackRecord& track : tracks) {
            titles.push_back(track.Title);
        }
    }
    return titles;
}

const TrackRecord* Track(const AlbumList& albums, const std::string& fileName) {
    for (const auto& tracks : albums.Tracks) {
        for (const TrackRecord& track : tracks) {
            if (track.FileName == fileName) {
                return &track;
            }
        }
    }
    return nullptr;
}

// The sample collection in a folder of its own, and a folder for the projects.
class ProjectCommandsTest : public ::testing::Test {
protected:
    ProjectCommandsTest() {
        fs::copy(LUMORA_SAMPLE_DIR, dir.File("music"), fs::copy_options::recursive);
        fs::create_directories(dir.File("projects"));
        ini::IniFile settings(dir.File("lumora.ini"));
        settings.WriteString("Config", "Language", "English");
        settings.WriteString("Path", "ProjectPath", Projects());
    }

    // A host on the sample collection, or on nothing, with the project commands over it.
    struct Window {
        explicit Window(const std::string& settings)
            : host(settings)
            , projects(host) {}
        FakeCommandHost host;
        ProjectCommands projects;
    };
    std::unique_ptr<Window> Start(bool withCollection = true) {
        auto window = std::make_unique<Window>(dir.File("lumora.ini"));
        if (withCollection) {
            EXPECT_TRUE(window->host.Load(dir.File("music")));
        }
        return window;
    }

    std::string Projects() const { return dir.File("projects") + "/"; }
    QString Project(const char* name) const { return QString::fromStdString(Projects() + name); }

    TempDir dir;
};

TEST_F(ProjectCommandsTest, ASavedEditIsThereWhenTheProjectIsLoaded) {
    auto first = Start();
    FakeCommandHost& host = first->host;
    ASSERT_EQ(host.Albums.AlbumCount(), 4);
    host.Albums.Tracks[0][0].Title = "Morgenrot, neu \xC3\xBC"
                                     "bersetzt"; // an edit in memory
    host.ReapplyLayout(); // the page as a folder chosen from the menu shows it
    const QImage firstPage = page::RenderPage(host.Page);
    ASSERT_TRUE(host.Work.Changed(host.Albums));

    host.Questions.ChooseFile(Project("work.lrp"));
    EXPECT_TRUE(first->projects.Save());
    const session::FileQuestion asked = host.Questions.AskedSoFar().at(0).file;
    EXPECT_EQ(asked.purpose, Purpose::Save);
    EXPECT_EQ(asked.startFolder, QString::fromStdString(Projects()));
    EXPECT_EQ(asked.filter, host.GetLang("E901") + QStringLiteral("|*.lrp"));
    EXPECT_EQ(host.Questions.Notices(), QStringList{host.GetLang("D51")});
    const std::string project = Projects() + "work.lrp";
    int tracks = 0;
    for (int album = 0; album < host.Albums.AlbumCount(); ++album) {
        tracks += host.Albums.TrackCount(album);
    }
    EXPECT_EQ(fs::file_size(project), static_cast<std::uintmax_t>(tracks) * TrackRecord::kSize);
    EXPECT_EQ(page::RenderPage(host.Page), firstPage) << "saving leaves the page as it was";
    EXPECT_FALSE(host.Work.Changed(host.Albums)) << "the project holds the work";
    EXPECT_EQ(host.Settings.ReadText(Setting::LastOpen), project);

    auto second = Start(false);
    FakeCommandHost& empty = second->host;
    EXPECT_FALSE(second->projects.Save()) << "nothing to save";
    EXPECT_TRUE(empty.Questions.AskedSoFar().empty());
    empty.Questions.ChooseFile(Project("work.lrp"));
    second->projects.Load();
    EXPECT_EQ(empty.Questions.AskedSoFar().at(0).file.purpose, Purpose::Open);

    const AlbumList& loaded = empty.Albums;
    EXPECT_EQ(loaded.AlbumDirs, host.Albums.AlbumDirs);
    EXPECT_EQ(Titles(loaded), Titles(host.Albums));
    EXPECT_EQ(empty.Text(QStringLiteral("Title1")), QString::fromUtf8("Morgenrot, neu \xC3\xBC"
                                                                      "bersetzt"));
    // The session arranges the layout around the project's texts, so the page is the one
    // the edit showed.
    EXPECT_EQ(page::RenderPage(empty.Page), firstPage) << "the same first page";
    EXPECT_TRUE(empty.AlbumCommands);
    EXPECT_TRUE(empty.Ready);
    EXPECT_FALSE(empty.Work.Changed(empty.Albums));
    EXPECT_TRUE(empty.LoadErrors.empty());
    EXPECT_EQ(empty.Settings.ReadText(Setting::ProjectPath), Projects());
    EXPECT_EQ(empty.Settings.ReadText(Setting::LastOpen), project);

    // The pictures come back from their paths, one decoded cover for the album.
    const TrackRecord* cafe = Track(loaded, "01 Caf\xC3\xA9 au lait.mp3");
    const TrackRecord* cake = Track(loaded, "02 Kuchenzeit.mp3");
    ASSERT_TRUE(cafe != nullptr && cake != nullptr);
    ASSERT_NE(cafe->Cover, nullptr);
    EXPECT_EQ(cafe->Cover, cake->Cover);
    EXPECT_EQ(cafe->CoverPath, Track(host.Albums, cafe->FileName)->CoverPath);
    const TrackRecord* star = Track(loaded, "02 Abendstern.mp3");
    ASSERT_NE(star, nullptr);
    EXPECT_NE(star->Background, nullptr);
    EXPECT_EQ(Track(loaded, "01 Abendrot.mp3")->Background, nullptr);
}

TEST_F(ProjectCommandsTest, ADeclinedOverwriteKeepsTheFile) {
    auto window = Start();
    FakeCommandHost& host = window->host;
    host.Questions.ChooseFile(Project("work.lrp"));
    ASSERT_TRUE(window->projects.Save());
    const std::string before = ReadFileBytes(Projects() + "work.lrp");
    host.Albums.Tracks[0][0].Title = "changed";

    host.Questions.Forget();
    host.Questions.ChooseFile(Project("work.lrp")).No();
    EXPECT_FALSE(window->projects.Save());
    EXPECT_EQ(host.Questions.Texts().mid(1),
              QStringList({host.GetLang("D101"), host.GetLang("D61")}));
    EXPECT_EQ(ReadFileBytes(Projects() + "work.lrp"), before);
    EXPECT_TRUE(host.Work.Changed(host.Albums));

    // Answered with yes, the file is written anew.
    host.Questions.Forget();
    host.Questions.ChooseFile(Project("work.lrp")).Yes();
    EXPECT_TRUE(window->projects.Save());
    EXPECT_EQ(host.Questions.Notices(), QStringList{host.GetLang("D51")});
    EXPECT_NE(ReadFileBytes(Projects() + "work.lrp"), before);
}

// A title edited longer than a record holds is saved shortened, and the notice after saving
// says so, naming the title's file.
TEST_F(ProjectCommandsTest, TheNoticeAfterSavingNamesTheTextsSavedShortened) {
    auto window = Start();
    FakeCommandHost& host = window->host;
    TrackRecord& edited = host.Albums.Tracks[0][0];
    edited.Title = QString(200, QChar(0x97F3)).toStdString();
    const QString file = QString::fromStdString(edited.AlbumDir + edited.FileName);

    host.Questions.ChooseFile(Project("long.lrp"));
    EXPECT_TRUE(window->projects.Save());
    const QStringList notices = host.Questions.Notices();
    ASSERT_EQ(notices.size(), 1);
    const QString note = host.GetLang("E2877").arg(host.GetLang("E2872").arg(file),
                                                   QStringLiteral("85"), QStringLiteral("200"));
    EXPECT_EQ(notices[0],
              host.GetLang("D51") + QLatin1Char('\n') + host.GetLang("E2871").arg(note));
}

TEST_F(ProjectCommandsTest, ADamagedProjectIsNamedAndTheCollectionStays) {
    auto window = Start();
    FakeCommandHost& host = window->host;
    const std::string damaged = dir.Write("projects/half.lrp", std::string(3000, '\0'));
    const std::vector<std::string> albumsBefore = host.Albums.AlbumDirs;
    const std::vector<std::string> titlesBefore = Titles(host.Albums);
    host.View.NextAlbum(); // a page other than the first
    host.RefreshPage();
    const int albumBefore = host.Albums.CurrentAlbum;
    const QImage pageBefore = page::RenderPage(host.Page);

    host.Questions.ChooseFile(QString::fromStdString(damaged));
    window->projects.Load();
    ASSERT_EQ(host.Questions.Notices().size(), 1);
    EXPECT_TRUE(host.Questions.Notices().front().contains(QString::fromStdString(damaged)))
        << host.Questions.Notices().front().toStdString();
    EXPECT_EQ(host.Albums.AlbumDirs, albumsBefore);
    EXPECT_EQ(Titles(host.Albums), titlesBefore);
    EXPECT_EQ(host.Albums.CurrentAlbum, albumBefore);
    EXPECT_EQ(page::RenderPage(host.Page), pageBefore);
    EXPECT_EQ(host.Settings.ReadText(Setting::LastOpen), dir.File("music"))
        << "what is open stays what was open";

    // While a folder is read, a project is not even asked for: the folder would replace it.
    host.Questions.Forget();
    host.Loading = true;
    window->projects.Load();
    EXPECT_FALSE(window->projects.Save());
    EXPECT_TRUE(host.Questions.AskedSoFar().empty());
}

TEST_F(ProjectCommandsTest, AnAlbumWhosePathsDoNotFitAProjectIsKeptWholeAndNotSaved) {
    std::string longName; // 80 characters of three bytes: 240 bytes, a name the disk takes
    for (int i = 0; i < 80; ++i) {
        longName += "\xE9\x9F\xB3";
    }
    const std::string longDir = dir.File("music") + "/" + longName + "/";
    fs::rename(dir.File("music/Zugabe"), longDir);
    const std::string old = dir.Write("projects/work.lrp", "an earlier project");
    auto window = Start();
    FakeCommandHost& host = window->host;
    ASSERT_EQ(host.Albums.AlbumCount(), 4);

    const auto album =
        std::find(host.Albums.AlbumDirs.begin(), host.Albums.AlbumDirs.end(), longDir);
    ASSERT_NE(album, host.Albums.AlbumDirs.end());
    for (const TrackRecord& track :
         host.Albums.Tracks[static_cast<std::size_t>(album - host.Albums.AlbumDirs.begin())]) {
        EXPECT_EQ(track.AlbumDir, longDir);
        EXPECT_EQ(track.SubDir, longName + "/");
        EXPECT_TRUE(fs::is_regular_file(track.AlbumDir + track.FileName)) << track.FileName;
    }

    host.Questions.ChooseFile(QString::fromStdString(old)).Yes(); // overwrite
    EXPECT_FALSE(window->projects.Save());
    ASSERT_EQ(host.Questions.Notices().size(), 1);
    const QString notice = host.Questions.Notices().front();
    EXPECT_TRUE(notice.contains(QString::fromStdString(longDir))) << notice.toStdString();
    EXPECT_EQ(ReadFileBytes(old), "an earlier project");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.File("projects")), fs::directory_iterator()),
              1);
}

// The real window: the file dialog saves and loads, the start opens again what was open, and
// the question about work that would be lost.
class ProjectWindowTest : public ProjectCommandsTest {
protected:
    std::unique_ptr<TForm1> StartWindow(bool withCollection = true) {
        std::vector<std::string> arguments;
        if (withCollection) {
            arguments.push_back(dir.File("music"));
        }
        StartOptions options{dir.File("lumora.ini"), LUMORA_LANGUAGE_FILE,
                             CommandLine{std::move(arguments)}, 0, [](int) {}};
        auto form = std::make_unique<TForm1>(std::move(options));
        form->show();
        return form;
    }

    // Saves through the menu under that name; the notice that follows.
    QString Save(TForm1& form, const QString& name) {
        QString notice;
        Answer({Type(name), Read(notice)});
        QTest::keyClick(&form, Qt::Key_S, Qt::ControlModifier);
        return notice;
    }
};

TEST_F(ProjectWindowTest, TheFileDialogSavesAndLoadsTheProject) {
    auto first = StartWindow();
    first->Albums.Tracks[0][0].Title = "Bearbeitet";
    EXPECT_EQ(Save(*first, QStringLiteral("work")), first->GetLang("D51"));
    EXPECT_TRUE(fs::exists(Projects() + "work.lrp"));

    ini::IniFile(dir.File("lumora.ini")).WriteString("Config", "ReopenAtStart", "0");
    auto second = StartWindow(false);
    ASSERT_TRUE(second->Albums.IsEmpty());
    ASSERT_FALSE(second->IsItemEnabled("Projektspeichern1"));
    Answer({Type(QStringLiteral("work.lrp"))});
    QTest::keyClick(second.get(), Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(Titles(second->Albums), Titles(first->Albums));
    EXPECT_EQ(second->Page.Element(QStringLiteral("Title1")).text, QStringLiteral("Bearbeitet"));
    EXPECT_TRUE(second->IsItemEnabled("Projektspeichern1"));
    EXPECT_TRUE(second->Ready);
}

// What was open when the window closed opens again at the start: the last project, else the
// last folder; one that is gone since gives a short note and the empty start.
TEST_F(ProjectWindowTest, TheStartOpensAgainWhatWasOpen) {
    {
        auto first = StartWindow();
        first->Albums.Tracks[0][0].Title = "Bearbeitet";
        EXPECT_EQ(Save(*first, QStringLiteral("again")), first->GetLang("D51"));
        first->close();
    }
    {
        auto second = StartWindow(false);
        ASSERT_EQ(second->Albums.AlbumCount(), 4) << "the project is open again";
        EXPECT_EQ(second->Albums.Tracks[0][0].Title, "Bearbeitet");
        EXPECT_TRUE(second->IsItemEnabled("Projektspeichern1"));
    }
    {
        auto folder = StartWindow(); // a folder loaded after the project is what was open last
    }
    {
        auto third = StartWindow(false);
        ASSERT_EQ(third->Albums.AlbumCount(), 4);
        EXPECT_NE(third->Albums.Tracks[0][0].Title, "Bearbeitet") << "the folder, not the project";
    }
    fs::remove_all(dir.File("music"));
    QString note;
    Answer({Read(note)});
    auto gone = StartWindow(false);
    EXPECT_TRUE(gone->Albums.IsEmpty());
    EXPECT_NE(note.indexOf(QString::fromStdString(dir.File("music"))), -1) << note.toStdString();

    // Switched off, nothing opens.
    ini::IniFile(dir.File("lumora.ini"))
        .WriteString("Config", "LastOpen", Projects() + "again.lrp");
    ini::IniFile(dir.File("lumora.ini")).WriteString("Config", "ReopenAtStart", "0");
    EXPECT_TRUE(StartWindow(false)->Albums.IsEmpty());
}

// Closing, loading a folder or a project asks about work that no project holds; nothing asks
// when nothing changed.
TEST_F(ProjectWindowTest, WorkThatNoProjectHoldsIsNeverDroppedWithoutAQuestion) {
    const auto button = [](const QString& text) {
        return ModalStep([text](QWidget* box) {
            for (QAbstractButton* b : box->findChildren<QAbstractButton*>()) {
                if (b->text() == text) {
                    b->click();
                    return;
                }
            }
            ADD_FAILURE() << "no button " << text.toStdString();
        });
    };
    auto form = StartWindow();
    form->close();
    EXPECT_FALSE(form->isVisible()) << "nothing changed: no question";

    form = StartWindow();
    form->Albums.Tracks[1][0].Artist = "Andere";
    QString question;
    Answer({[&question](QWidget* box) {
                question = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))->text();
            },
            button(form->GetLang("B2"))});
    form->close();
    EXPECT_EQ(question, form->GetLang("E2501"));
    EXPECT_TRUE(form->isVisible()) << "cancelled: the window stays with its work";
    EXPECT_EQ(form->Albums.Tracks[1][0].Artist, "Andere");

    // Loading a project asks too; cancelled, the dialog never opens.
    Answer({button(form->GetLang("B2"))});
    QTest::keyClick(form.get(), Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(form->Albums.Tracks[1][0].Artist, "Andere");

    // Saved from the question: the project is written, and the load's dialog follows.
    Answer({button(form->GetLang("B5")), Type(QStringLiteral("kept")), Key(Qt::Key_Return),
            Key(Qt::Key_Escape)});
    QTest::keyClick(form.get(), Qt::Key_L, Qt::ControlModifier);
    EXPECT_TRUE(fs::exists(Projects() + "kept.lrp"));
    EXPECT_FALSE(form->Work.Changed(form->Albums));

    // Changed colours not stored count too.
    form->Albums.Tracks[1][0].Artist = "Wieder";
    form->Page.SetColour(Setting::Title, Qt::red, form->Content.TitlesPerPage);
    Answer({[&question](QWidget* box) {
                question = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))->text();
            },
            button(form->GetLang("E2502"))});
    form->close();
    EXPECT_EQ(question, form->GetLang("E2501") + QStringLiteral("\n") + form->GetLang("E2504"));
    EXPECT_FALSE(form->isVisible()) << "discarded: the window closes";
}

} // namespace

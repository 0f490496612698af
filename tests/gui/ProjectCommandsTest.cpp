// Project files from the real window: saving the collection with an edit, loading it into a
// new window, a declined overwrite, a damaged project that changes nothing on screen, and a
// collection whose paths a project cannot hold.

#include "core/config/IniFile.h"
#include "gui/app/TForm1.h"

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

    // A window on the sample collection, or on nothing.
    std::unique_ptr<TForm1> Start(bool withCollection = true) {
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

    std::string Projects() const { return dir.File("projects") + "/"; }

    // Saves through the menu under that name; the notice that follows.
    QString Save(TForm1& form, const QString& name) {
        QString notice;
        Answer({Type(name), Read(notice)});
        QTest::keyClick(&form, Qt::Key_S, Qt::ControlModifier);
        return notice;
    }

    static std::vector<std::string> Titles(const AlbumList& albums) {
        std::vector<std::string> titles;
        for (const auto& tracks : albums.Tracks) {
            for (const TrackRecord& track : tracks) {
                titles.push_back(track.Title);
            }
        }
        return titles;
    }

    static const TrackRecord* Track(const AlbumList& albums, const std::string& fileName) {
        for (const auto& tracks : albums.Tracks) {
            for (const TrackRecord& track : tracks) {
                if (track.FileName == fileName) {
                    return &track;
                }
            }
        }
        return nullptr;
    }

    TempDir dir;
};

TEST_F(ProjectCommandsTest, ASavedEditIsThereWhenANewWindowLoadsTheProject) {
    auto first = Start();
    ASSERT_EQ(first->Albums.AlbumCount(), 4);
    first->Albums.Tracks[0][0].Title = "Morgenrot, neu \xC3\xBC"
                                       "bersetzt"; // an edit in memory
    first->ReapplyLayout(); // the page as a folder chosen from the menu shows it
    const QImage firstPage = first->RenderPage();

    EXPECT_EQ(Save(*first, QStringLiteral("work")), first->GetLang("D51"));
    const std::string project = Projects() + "work.lrp";
    int tracks = 0;
    for (int album = 0; album < first->Albums.AlbumCount(); ++album) {
        tracks += first->Albums.TrackCount(album);
    }
    EXPECT_EQ(fs::file_size(project), static_cast<std::uintmax_t>(tracks) * TrackRecord::kSize);
    EXPECT_EQ(first->RenderPage(), firstPage) << "saving leaves the page as it was";

    // Loaded by the menu here; the start's own reopening is tested on its own.
    ini::IniFile(dir.File("lumora.ini")).WriteString("Config", "ReopenAtStart", "0");
    auto second = Start(false);
    ASSERT_TRUE(second->Albums.IsEmpty());
    ASSERT_FALSE(second->IsItemEnabled("Projektspeichern1"));
    Answer({Type(QStringLiteral("work.lrp"))});
    QTest::keyClick(second.get(), Qt::Key_L, Qt::ControlModifier);

    const AlbumList& loaded = second->Albums;
    EXPECT_EQ(loaded.AlbumDirs, first->Albums.AlbumDirs);
    EXPECT_EQ(Titles(loaded), Titles(first->Albums));
    EXPECT_EQ(second->Page.Element(QStringLiteral("Title1")).text,
              QString::fromUtf8("Morgenrot, neu \xC3\xBC"
                                "bersetzt"));
    EXPECT_EQ(second->RenderPage(), firstPage) << "the same first page";
    EXPECT_TRUE(second->IsItemEnabled("Projektspeichern1"));
    EXPECT_TRUE(second->Ready);

    // The pictures come back from their paths, one decoded cover for the album.
    const TrackRecord* cafe = Track(loaded, "01 Caf\xC3\xA9 au lait.mp3");
    const TrackRecord* cake = Track(loaded, "02 Kuchenzeit.mp3");
    ASSERT_TRUE(cafe != nullptr && cake != nullptr);
    ASSERT_NE(cafe->Cover, nullptr);
    EXPECT_EQ(cafe->Cover, cake->Cover);
    EXPECT_EQ(cafe->CoverPath, Track(first->Albums, cafe->FileName)->CoverPath);
    const TrackRecord* star = Track(loaded, "02 Abendstern.mp3");
    ASSERT_NE(star, nullptr);
    EXPECT_NE(star->Background, nullptr);
    EXPECT_EQ(Track(loaded, "01 Abendrot.mp3")->Background, nullptr);
    EXPECT_EQ(ini::IniFile(dir.File("lumora.ini")).ReadString("Path", "ProjectPath", ""),
              Projects());
}

TEST_F(ProjectCommandsTest, ADeclinedOverwriteKeepsTheFile) {
    auto form = Start();
    ASSERT_EQ(Save(*form, QStringLiteral("work")), form->GetLang("D51"));
    const std::string before = ReadFileBytes(Projects() + "work.lrp");
    form->Albums.Tracks[0][0].Title = "changed";

    QString question;
    QString notice;
    Answer({Type(QStringLiteral("work")),
            [&question](QWidget* box) {
                question = box->findChild<QLabel*>()->text();
                QTest::keyClick(box, Qt::Key_Escape);
            },
            Read(notice)});
    form->ClickItem("Projektspeichern1");
    EXPECT_EQ(question, form->GetLang("D101"));
    EXPECT_EQ(notice, form->GetLang("D61"));
    EXPECT_EQ(ReadFileBytes(Projects() + "work.lrp"), before);

    // Answered with yes, the file is written anew.
    Answer({Type(QStringLiteral("work")), Key(Qt::Key_Return), Read(notice)});
    form->ClickItem("Projektspeichern1");
    EXPECT_EQ(notice, form->GetLang("D51"));
    EXPECT_NE(ReadFileBytes(Projects() + "work.lrp"), before);
}

TEST_F(ProjectCommandsTest, ADamagedProjectIsNamedAndTheCollectionStays) {
    auto form = Start();
    const std::string damaged = dir.Write("projects/half.lrp", std::string(3000, '\0'));
    const std::vector<std::string> albumsBefore = form->Albums.AlbumDirs;
    const std::vector<std::string> titlesBefore = Titles(form->Albums);
    QTest::keyClick(form.get(), Qt::Key_PageDown); // a page other than the first
    const int albumBefore = form->Albums.CurrentAlbum;
    const QImage pageBefore = form->RenderPage();

    QString notice;
    Answer({Type(QStringLiteral("half.lrp")), Read(notice)});
    form->ClickItem("Projektladen1");
    EXPECT_TRUE(notice.contains(QString::fromStdString(damaged))) << notice.toStdString();
    EXPECT_EQ(form->Albums.AlbumDirs, albumsBefore);
    EXPECT_EQ(Titles(form->Albums), titlesBefore);
    EXPECT_EQ(form->Albums.CurrentAlbum, albumBefore);
    EXPECT_EQ(form->RenderPage(), pageBefore);
}

TEST_F(ProjectCommandsTest, AnAlbumWhosePathsDoNotFitAProjectIsKeptWholeAndNotSaved) {
    std::string longName; // 80 characters of three bytes: 240 bytes, a name the disk takes
    for (int i = 0; i < 80; ++i) {
        longName += "\xE9\x9F\xB3";
    }
    const std::string longDir = dir.File("music") + "/" + longName + "/";
    fs::rename(dir.File("music/Zugabe"), longDir);
    const std::string old = dir.Write("projects/work.lrp", "an earlier project");
    auto form = Start();
    ASSERT_EQ(form->Albums.AlbumCount(), 4);

    const auto album =
        std::find(form->Albums.AlbumDirs.begin(), form->Albums.AlbumDirs.end(), longDir);
    ASSERT_NE(album, form->Albums.AlbumDirs.end());
    for (const TrackRecord& track :
         form->Albums.Tracks[static_cast<std::size_t>(album - form->Albums.AlbumDirs.begin())]) {
        EXPECT_EQ(track.AlbumDir, longDir);
        EXPECT_EQ(track.SubDir, longName + "/");
        EXPECT_TRUE(fs::is_regular_file(track.AlbumDir + track.FileName)) << track.FileName;
    }

    QString notice;
    Answer({Type(QStringLiteral("work")), Key(Qt::Key_Return), Read(notice)});
    form->ClickItem("Projektspeichern1");
    EXPECT_TRUE(notice.contains(QString::fromStdString(longDir))) << notice.toStdString();
    EXPECT_NE(notice, form->GetLang("D51"));
    EXPECT_EQ(ReadFileBytes(old), "an earlier project");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.File("projects")), fs::directory_iterator()),
              1);
}

// What was open when the window closed opens again at the start: the last project, else the
// last folder; one that is gone since gives a short note and the empty start.
TEST_F(ProjectCommandsTest, TheStartOpensAgainWhatWasOpen) {
    {
        auto first = Start();
        first->Albums.Tracks[0][0].Title = "Bearbeitet";
        EXPECT_EQ(Save(*first, QStringLiteral("again")), first->GetLang("D51"));
        first->close();
    }
    {
        auto second = Start(false);
        ASSERT_EQ(second->Albums.AlbumCount(), 4) << "the project is open again";
        EXPECT_EQ(second->Albums.Tracks[0][0].Title, "Bearbeitet");
        EXPECT_TRUE(second->IsItemEnabled("Projektspeichern1"));
    }
    {
        auto folder = Start(); // a folder loaded after the project is what was open last
    }
    {
        auto third = Start(false);
        ASSERT_EQ(third->Albums.AlbumCount(), 4);
        EXPECT_NE(third->Albums.Tracks[0][0].Title, "Bearbeitet") << "the folder, not the project";
    }
    fs::remove_all(dir.File("music"));
    QString note;
    Answer({Read(note)});
    auto gone = Start(false);
    EXPECT_TRUE(gone->Albums.IsEmpty());
    EXPECT_NE(note.indexOf(QString::fromStdString(dir.File("music"))), -1) << note.toStdString();

    // Switched off, nothing opens.
    ini::IniFile(dir.File("lumora.ini"))
        .WriteString("Config", "LastOpen", Projects() + "again.lrp");
    ini::IniFile(dir.File("lumora.ini")).WriteString("Config", "ReopenAtStart", "0");
    EXPECT_TRUE(Start(false)->Albums.IsEmpty());
}

// Closing, loading a folder or a project asks about work that no project holds; nothing asks
// when nothing changed.
TEST_F(ProjectCommandsTest, WorkThatNoProjectHoldsIsNeverDroppedWithoutAQuestion) {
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
    auto form = Start();
    form->close();
    EXPECT_FALSE(form->isVisible()) << "nothing changed: no question";

    form = Start();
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

    // Changed colours not stored count too.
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

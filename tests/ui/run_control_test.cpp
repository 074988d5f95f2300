// Starting, stopping and finishing runs from the window, and what the worker posts back.
#include <thread>

#include "ui/window_receiver.h"
#include "window_fixture.h"

namespace quirelane::test {
namespace {

using run_control = window_test;

// What the window showed at the moment a box appeared.
struct snapshot {
    QString percent;
    int bar = -1;
    bool run_enabled = false;
    bool stop_enabled = false;
};

class run_control_with_snapshots : public window_test {
  protected:
    std::vector<snapshot> at_boxes;
    std::vector<int> bar_values;

    void SetUp() override {
        dialogs->on_box = [this](const fake_dialogs::box&) {
            at_boxes.push_back({label("lbl_percent")->text(), bar()->value(),
                                button("btn_run")->isEnabled(), button("btn_stop")->isEnabled()});
        };
        QObject::connect(bar(), &QProgressBar::valueChanged,
                         [this](int v) { bar_values.push_back(v); });
    }
};

struct missing_input_case {
    const char* name;
    bool file;
    bool folder;
};

TEST_F(run_control, start_without_file_or_folder_warns_and_changes_nothing) {
    write_docx(dir / "in.docx", para("A", "Heading1"), heading_styles);
    for (const auto& [name, file, folder] : std::vector<missing_input_case>{
             {"neither", false, false}, {"file only", true, false}, {"folder only", false, true}}) {
        window_test::TearDown();
        dialogs = std::make_shared<fake_dialogs>();
        root = std::make_unique<QWidget>();
        app = std::make_unique<ui::MainApp>(*root, dialogs);
        if (file)
            dialogs->file_answers.push_back(QString::fromStdString((dir / "in.docx").string()));
        button("btn_file")->click();
        EXPECT_TRUE(wait_for_styles());
        if (folder) dialogs->folder_answers.push_back(QString::fromStdString(dir.path().string()));
        button("btn_folder")->click();
        app->update_progress(37);

        button("btn_run")->click();
        ASSERT_EQ(dialogs->boxes.size(), 1u) << name;
        EXPECT_EQ(dialogs->boxes[0].type, fake_dialogs::kind::warning) << name;
        EXPECT_EQ(dialogs->boxes[0].title, "Warning") << name;
        EXPECT_EQ(dialogs->boxes[0].message, "Please select file and folder first!") << name;
        EXPECT_EQ(dialogs->boxes[0].folder, std::nullopt) << name;
        EXPECT_TRUE(button("btn_run")->isEnabled()) << name;
        EXPECT_FALSE(button("btn_stop")->isEnabled()) << name;
        EXPECT_EQ(label("lbl_percent")->text(), "37%") << name;
        EXPECT_EQ(bar()->value(), 37) << name;
        EXPECT_FALSE(app->state().is_running.load()) << name;
        EXPECT_FALSE(runs->any_live()) << name;
    }
    EXPECT_TRUE(file_names(dir.path()) == std::vector<std::string>{"in.docx"});
}

TEST_F(run_control_with_snapshots, a_run_of_four_parts_ends_in_done_with_four_files) {
    write_chapters(dir / "book.docx", 4, 3);
    std::filesystem::create_directory(dir / "out");
    choose(dir / "book.docx", dir / "out");
    ASSERT_EQ(shown_style(), "Heading 1");
    app->update_progress(37);

    button("btn_run")->click();
    EXPECT_FALSE(button("btn_run")->isEnabled());
    EXPECT_TRUE(button("btn_stop")->isEnabled());
    EXPECT_EQ(label("lbl_percent")->text(), "0%");
    EXPECT_EQ(bar()->value(), 0);
    EXPECT_TRUE(app->state().is_running.load());

    ASSERT_TRUE(wait_for_boxes(1));
    ASSERT_EQ(dialogs->boxes.size(), 1u);
    EXPECT_EQ(dialogs->boxes[0].type, fake_dialogs::kind::information);
    EXPECT_EQ(dialogs->boxes[0].title, "Done");
    EXPECT_EQ(dialogs->boxes[0].message, "Successfully created 4 files!");
    EXPECT_EQ(dialogs->boxes[0].folder, QString::fromStdString((dir / "out").string()));
    EXPECT_TRUE(dialogs->opened_folders.empty());  // closed with OK
    // The bar and the buttons were already final when the box appeared.
    EXPECT_EQ(at_boxes[0].percent, "100%");
    EXPECT_EQ(at_boxes[0].bar, 100);
    EXPECT_TRUE(at_boxes[0].run_enabled);
    EXPECT_FALSE(at_boxes[0].stop_enabled);
    EXPECT_EQ(file_names(dir / "out"),
              (std::vector<std::string>{"01_Chapter_1.docx", "02_Chapter_2.docx",
                                        "03_Chapter_3.docx", "04_Chapter_4.docx"}));
    // The bar moved forward only, through the run's percentages, and ended full.
    ASSERT_GE(bar_values.size(), 3u);
    EXPECT_TRUE(std::is_sorted(bar_values.begin() + 2, bar_values.end()));
    EXPECT_EQ(bar_values.back(), 100);
    EXPECT_GT(bar_values[bar_values.size() - 2], 0);  // a progress update came before the finish
}

TEST_F(run_control_with_snapshots, the_entry_for_every_section_break_writes_a_part_per_letter) {
    const std::string section_end =
        "<w:p><w:pPr><w:sectPr><w:type w:val=\"nextPage\"/></w:sectPr></w:pPr>"
        "<w:r><w:t>Yours</w:t></w:r></w:p>";
    write_docx(dir / "letters.docx",
               para("Dear Ann") + section_end + para("Dear Bob") + section_end + para("Dear Cy"),
               heading_styles);
    std::filesystem::create_directory(dir / "out");
    choose(dir / "letters.docx", dir / "out");
    ASSERT_EQ(style_entries(), (std::vector<QString>{"Normal", "", "Every section break"}));
    combo()->setCurrentIndex(2);

    button("btn_run")->click();
    ASSERT_TRUE(wait_for_boxes(1));
    EXPECT_EQ(dialogs->boxes[0].message, "Successfully created 3 files!");
    EXPECT_EQ(
        file_names(dir / "out"),
        (std::vector<std::string>{"01_Dear_Ann.docx", "02_Dear_Bob.docx", "03_Dear_Cy.docx"}));
}

TEST_F(run_control_with_snapshots, stop_ends_the_run_with_stopped_and_keeps_the_parts_written) {
    write_chapters(dir / "long.docx", 40, 1500);
    std::filesystem::create_directory(dir / "out");
    choose(dir / "long.docx", dir / "out");
    // Stop is pressed while the fifth part waits to take its name, however fast the run.
    files->hold_after(4);
    button("btn_run")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return files->holding(); }, 60000));
    EXPECT_LT(bar()->value(), 100);
    button("btn_stop")->click();
    EXPECT_FALSE(button("btn_run")->isEnabled());
    EXPECT_FALSE(button("btn_stop")->isEnabled());
    files->release();

    ASSERT_TRUE(wait_for_boxes(1));
    ASSERT_EQ(dialogs->boxes.size(), 1u);
    EXPECT_EQ(dialogs->boxes[0].type, fake_dialogs::kind::warning);
    EXPECT_EQ(dialogs->boxes[0].title, "Stopped");
    EXPECT_EQ(dialogs->boxes[0].message, "Process was stopped by user.");
    EXPECT_EQ(dialogs->boxes[0].folder, QString::fromStdString((dir / "out").string()));
    EXPECT_EQ(at_boxes[0].percent, "100%");
    EXPECT_TRUE(at_boxes[0].run_enabled);
    EXPECT_FALSE(at_boxes[0].stop_enabled);
    // The parts written before the stop are on disk, numbered from 1, and nothing else is.
    const std::vector<std::string> parts = file_names(dir / "out");
    ASSERT_GE(parts.size(), 4u);  // the four parts named before the stop
    EXPECT_LT(parts.size(), 40u);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        EXPECT_EQ(parts[i], (i + 1 < 10 ? "0" : "") + n + "_Chapter_" + n + ".docx");
    }
    // Under its message, the box tells how many of the run's parts were saved, and where.
    EXPECT_EQ(dialogs->boxes[0].details, QStringLiteral("%1 of 40 parts were saved in %2")
                                             .arg(parts.size())
                                             .arg(QString::fromStdString((dir / "out").string())));
}

// Closing the window during a run does what Stop does: the run stops, the parts that had not
// taken their names are dropped, and the parts saved before stay whole. The run's end is told
// to nobody: the window is gone from the screen.
TEST_F(run_control, closing_the_window_during_a_run_stops_it_as_stop_does) {
    write_chapters(dir / "long.docx", 40, 1500);
    std::filesystem::create_directory(dir / "out");
    choose(dir / "long.docx", dir / "out");
    root->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(root.get()));
    // The window is closed while the third part waits to take its name.
    files->hold_after(2);
    button("btn_run")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return files->holding(); }, 60000));
    ASSERT_LT(bar()->value(), 100);

    EXPECT_TRUE(root->close());
    EXPECT_FALSE(app->state().is_running.load());
    EXPECT_FALSE(button("btn_stop")->isEnabled());
    EXPECT_FALSE(button("btn_run")->isEnabled());
    files->release();
    ASSERT_TRUE(runs->wait_until_done(std::chrono::minutes(2)));
    // The run's end still comes back, and sets the buttons for the next run.
    ASSERT_TRUE(QTest::qWaitFor([&] { return button("btn_run")->isEnabled(); }, 10000));
    EXPECT_TRUE(dialogs->boxes.empty());
    const std::vector<std::string> parts = file_names(dir / "out");
    EXPECT_GE(parts.size(), 2u);  // the two parts named before the window closed
    EXPECT_LT(parts.size(), 40u);
    for (const std::string& part : parts) {
        EXPECT_NE(part.front(), '.') << part;
        EXPECT_NO_THROW(read_entry(dir / "out" / part, "word/document.xml")) << part;
    }

    // Shown again, the window tells the end of its next run.
    root->show();
    std::filesystem::create_directory(dir / "again");
    write_chapters(dir / "short.docx", 2, 1);
    choose(dir / "short.docx", dir / "again");
    button("btn_run")->click();
    ASSERT_TRUE(wait_for_boxes(1));
    EXPECT_EQ(dialogs->boxes[0].message, "Successfully created 2 files!");
}

// "Open Folder" in the box that ends a run opens the folder the run wrote to. A run takes its
// source, style, folder and option when it starts: another document, style or folder chosen
// during it (a document dropped on the window, say) applies to the next run.
struct open_folder_case {
    const char* name;
    bool stop;            // press Stop during the run
    bool change_inputs;   // choose another document and output folder during the run
    const char* offered;  // the folder offered
};

void PrintTo(const open_folder_case& c, std::ostream* os) { *os << c.name; }

class open_folder_cases : public window_test,
                          public ::testing::WithParamInterface<open_folder_case> {};

TEST_P(open_folder_cases, open_the_folder_the_run_wrote_to) {
    const open_folder_case& c = GetParam();
    write_chapters(dir / "long.docx", 40, 1500);
    write_chapters(dir / "other.docx", 3, 1);
    std::filesystem::create_directory(dir / "out");
    std::filesystem::create_directory(dir / "later");
    choose(dir / "long.docx", dir / "out");
    dialogs->press_open_folder = true;
    // Other inputs are chosen, or Stop is pressed, while the fifth part waits to take its name.
    const bool acts = c.stop || c.change_inputs;
    if (acts) files->hold_after(4);
    button("btn_run")->click();
    if (acts) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return files->holding(); }, 60000));
        if (c.change_inputs) {
            app->choose_input_file(QString::fromStdString((dir / "other.docx").string()));
            EXPECT_TRUE(wait_for_styles());
            dialogs->folder_answers.push_back(QString::fromStdString((dir / "later").string()));
            button("btn_folder")->click();
        }
        if (c.stop) button("btn_stop")->click();
        files->release();
    }

    ASSERT_TRUE(wait_for_boxes(1));
    const QString offered = QString::fromStdString((dir / c.offered).string());
    EXPECT_EQ(dialogs->boxes[0].title, c.stop ? "Stopped" : "Done");
    EXPECT_EQ(dialogs->boxes[0].folder, offered);
    EXPECT_EQ(dialogs->opened_folders, std::vector<QString>{offered});
    EXPECT_FALSE(file_names(dir / "out").empty());
    if (!c.stop) {
        EXPECT_EQ(dialogs->boxes[0].message, "Successfully created 40 files!");
        EXPECT_EQ(file_names(dir / "out").size(), 40u);
    }
    EXPECT_TRUE(file_names(dir / "later").empty());
}

INSTANTIATE_TEST_SUITE_P(window, open_folder_cases,
                         ::testing::Values(open_folder_case{"done", false, false, "out"},
                                           open_folder_case{"stopped", true, false, "out"},
                                           open_folder_case{"done_after_choosing_other_inputs",
                                                            false, true, "out"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(run_control_with_snapshots, a_failed_run_shows_the_error_and_resets_the_buttons_only) {
    write_chapters(dir / "gone.docx", 2, 1);
    choose(dir / "gone.docx", dir.path());
    std::filesystem::remove(dir / "gone.docx");
    app->update_progress(37);

    button("btn_run")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return button("btn_run")->isEnabled(); }, 60000));
    QTest::qWait(50);  // nothing else may follow
    ASSERT_NO_FATAL_FAILURE(expect_one_error_box("Process failed: "));
    EXPECT_TRUE(dialogs->boxes[0].message.endsWith(
        ": it may have been moved, renamed or deleted: choose it again"))
        << dialogs->boxes[0].message.toStdString();
    // The box came first, then the reset; the bar stays where the start put it.
    EXPECT_FALSE(at_boxes[0].run_enabled);
    EXPECT_FALSE(button("btn_stop")->isEnabled());
    EXPECT_EQ(label("lbl_percent")->text(), "0%");
    EXPECT_EQ(bar()->value(), 0);
    EXPECT_TRUE(file_names(dir.path()).empty());
}

TEST_F(run_control, an_empty_style_list_runs_with_no_style_and_writes_one_part) {
    // Only paragraphs inside a table: the body has none of its own, so the list is empty.
    const std::string table = "<w:tbl><w:tr><w:tc>" + para("Cell one", "Heading1") +
                              "</w:tc></w:tr><w:tr><w:tc>" + para("Cell two", "Heading1") +
                              "</w:tc></w:tr></w:tbl>";
    write_docx(dir / "table.docx", table + "<w:sectPr/>", heading_styles);
    std::filesystem::create_directory(dir / "out");
    choose(dir / "table.docx", dir / "out");
    ASSERT_EQ(combo()->count(), 0);
    ASSERT_EQ(shown_style(), "");

    button("btn_run")->click();
    ASSERT_TRUE(wait_for_boxes(1));
    EXPECT_EQ(dialogs->boxes[0].title, "Done");
    EXPECT_EQ(dialogs->boxes[0].message, "Successfully created 1 files!");
    EXPECT_EQ(file_names(dir / "out").size(), 1u);
}

TEST_F(run_control, closing_the_window_during_a_run_drops_its_tasks_and_leaves_whole_parts) {
    write_chapters(dir / "long.docx", 40, 1500);
    std::filesystem::create_directory(dir / "out");
    choose(dir / "long.docx", dir / "out");
    // The window goes while the third part waits to take its name.
    files->hold_after(2);
    button("btn_run")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return files->holding(); }, 60000));

    app.reset();
    root.reset();
    files->release();
    ASSERT_TRUE(runs->wait_until_done(std::chrono::minutes(2)));
    QTest::qWait(50);
    EXPECT_TRUE(dialogs->boxes.empty());
    // The run stopped after the part it was writing; every file left is a whole part.
    const std::vector<std::string> parts = file_names(dir / "out");
    EXPECT_LT(parts.size(), 40u);
    for (const std::string& part : parts) {
        EXPECT_NE(part.front(), '.') << part;
        EXPECT_NO_THROW(read_entry(dir / "out" / part, "word/document.xml")) << part;
    }
}

// The receiver alone, fed from a thread as a run feeds it: 50,000 progress notices and then the
// finish. Updates are merged, never reordered: the last update shows before the finish.
TEST_F(run_control_with_snapshots, merged_progress_updates_stay_ahead_of_the_finish) {
    auto receiver = std::make_shared<ui::window_receiver>(*app);
    app->state();  // the window stays idle: no run is started
    std::thread worker([receiver] {
        const int total = 50000;
        for (int i = 0; i < total; ++i) receiver->progress(i * 100 / total);
        receiver->finished(7);
    });
    worker.join();
    ASSERT_TRUE(wait_for_boxes(1));
    EXPECT_EQ(dialogs->boxes[0].title, "Stopped");  // the window never set its running flag
    EXPECT_EQ(at_boxes[0].percent, "100%");
    ASSERT_GE(bar_values.size(), 2u);
    EXPECT_LE(bar_values.size(), 101u);
    EXPECT_TRUE(std::is_sorted(bar_values.begin(), bar_values.end()));
    EXPECT_EQ(bar_values[bar_values.size() - 2], 99);
    EXPECT_EQ(bar_values.back(), 100);
}

TEST_F(run_control, a_detached_receiver_posts_nothing) {
    auto receiver = std::make_shared<ui::window_receiver>(*app);
    receiver->detach();
    std::thread worker([receiver] {
        receiver->progress(50);
        receiver->finished(3);
        receiver->failed("gone");
    });
    worker.join();
    QTest::qWait(50);
    EXPECT_EQ(label("lbl_percent")->text(), "0%");
    EXPECT_TRUE(dialogs->boxes.empty());
}

}  // namespace
}  // namespace quirelane::test

// The window as built: texts, states, order and spacing, look, keyboard, and pictures of it.
#include <QAbstractItemView>
#include <QCheckBox>
#include <QFrame>
#include <QImage>
#include <QLayout>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QToolTip>

#include "ui/window_look.h"
#include "when_shown.h"
#include "window_fixture.h"

namespace quirelane::test {
namespace {

using window_after_construction = window_test;

TEST_F(window_after_construction, shows_the_initial_texts_and_states) {
    EXPECT_EQ(root->windowTitle(), "Quirelane");
    EXPECT_EQ(root->size(), QSize(460, 520));
    EXPECT_EQ(QApplication::style()->name(), "fusion");

    struct text_case {
        const char* name;
        const char* text;
    };
    for (const auto& [name, text] : std::vector<text_case>{{"lbl_header", "Quirelane"},
                                                           {"lbl_file", "No file selected"},
                                                           {"lbl_style", "Splitting Style:"},
                                                           {"lbl_folder", "No folder selected"},
                                                           {"lbl_progress", "Progress:"},
                                                           {"lbl_percent", "0%"}}) {
        // The text as shown: an access key is marked by its underline alone.
        EXPECT_EQ(label(name)->text().remove(QLatin1Char('&')), text) << name;
    }
    struct button_case {
        const char* name;
        const char* text;
        bool enabled;
    };
    for (const auto& [name, text, enabled] :
         std::vector<button_case>{{"btn_file", "Choose Source File", true},
                                  {"btn_folder", "Choose Output Folder", true},
                                  {"btn_run", "Start Process", true},
                                  {"btn_stop", "Stop", false}}) {
        EXPECT_EQ(button(name)->text().remove(QLatin1Char('&')), text) << name;
        EXPECT_EQ(button(name)->isEnabled(), enabled) << name;
    }
    EXPECT_EQ(combo()->count(), 0);
    EXPECT_EQ(combo()->currentIndex(), -1);
    EXPECT_FALSE(combo()->isEditable());
    EXPECT_EQ(bar()->minimum(), 0);
    EXPECT_EQ(bar()->maximum(), 100);
    EXPECT_EQ(bar()->value(), 0);
    EXPECT_EQ(bar()->orientation(), Qt::Horizontal);
    EXPECT_TRUE(app->state().input_file().empty());
    EXPECT_TRUE(app->state().output_dir().empty());
    EXPECT_FALSE(app->state().is_running.load());
}

// Rows of the main frame from top to bottom, with the space between each and the next.
struct row {
    const char* name;
    // Measured from the last pixel row of this widget to the first of the next. The last row's
    // value is not compared, because the loop that reads it stops one row short.
    int gap_below;  // to the next row's top
};
const std::vector<row> rows = {
    {"lbl_header", 20}, {"btn_file", 5},   {"lbl_file", 15},        {"lbl_style", 5},
    {"combo_row", 15},  {"btn_folder", 5}, {"lbl_folder", 15 + 10}, {"progress_row", 2},
    {"progress", 25},   {"button_row", 0},
};

// Maps the widget's top left corner into its window's coordinates. The widgets may sit at
// different depths of nesting, and their own geometry() is relative to their parents, so it could
// not be compared across rows.
QRect frame_geometry(QWidget* w) { return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size()); }

TEST_F(window_after_construction, stacks_the_widgets_in_order_with_their_spacing) {
    root->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(root.get()));
    EXPECT_EQ(frame_geometry(child<QWidget>(rows.front().name)).top(), 20);
    for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
        const QRect upper = frame_geometry(child<QWidget>(rows[i].name));
        const QRect lower = frame_geometry(child<QWidget>(rows[i + 1].name));
        EXPECT_EQ(lower.top() - (upper.bottom() + 1), rows[i].gap_below)
            << rows[i].name << " -> " << rows[i + 1].name;
    }
    // Inner padding of 30 on either side: stretching rows span 400 of the 460 pixels.
    for (const char* name :
         {"btn_file", "combo_row", "btn_folder", "progress_row", "progress", "button_row"}) {
        EXPECT_EQ(frame_geometry(child<QWidget>(name)).left(), 30) << name;
        EXPECT_EQ(child<QWidget>(name)->width(), 400) << name;
    }
    EXPECT_EQ(frame_geometry(label("lbl_style")).left(), 30);
    EXPECT_EQ(label("lbl_file")->width(), 380);
    EXPECT_EQ(label("lbl_folder")->width(), 380);
}

TEST_F(window_after_construction, widening_widens_what_stretches_and_keeps_the_header_centred) {
    root->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(root.get()));
    root->resize(700, 520);
    QTest::qWait(50);
    QApplication::processEvents();
    for (const char* name :
         {"btn_file", "combo_row", "btn_folder", "progress_row", "progress", "button_row"}) {
        EXPECT_EQ(child<QWidget>(name)->width(), 640) << name;
    }
    for (const char* name : {"lbl_header", "lbl_file", "lbl_folder"}) {
        EXPECT_NEAR(frame_geometry(child<QWidget>(name)).center().x(), 350, 1) << name;
    }
    // The percentage sits at the right end of its row; the two run buttons share theirs equally.
    EXPECT_EQ(frame_geometry(label("lbl_percent")).right(), 669);
    const QRect run = frame_geometry(button("btn_run"));
    const QRect stop = frame_geometry(button("btn_stop"));
    EXPECT_NEAR(run.width(), stop.width(), 1);
    EXPECT_EQ(stop.left() - (run.right() + 1), 10);
    EXPECT_EQ(run.left(), 30);
    EXPECT_EQ(stop.right(), 669);
}

// Draws the widget with its children afresh on each call, so it sees the current state, and does
// so even while the widget is hidden. The point is in pixels of the image, which equal the
// widget's own coordinates only at a device pixel ratio of 1.
QColor pixel(QWidget* w, QPoint at) { return w->grab().toImage().pixelColor(at); }

TEST_F(window_after_construction, labels_take_their_named_styles) {
    struct look {
        const char* name;
        int points;
        bool bold;
        const char* color;
    };
    for (const auto& [name, points, bold, color] :
         std::vector<look>{{"lbl_header", 16, true, "#1d1d1f"},
                           {"lbl_file", 10, false, "#86868b"},
                           {"lbl_style", 11, false, "#1d1d1f"},
                           {"lbl_folder", 10, false, "#86868b"},
                           {"lbl_progress", 10, false, "#86868b"},
                           {"lbl_percent", 10, true, "#0071e3"}}) {
        QLabel* l = label(name);
        // Qt applies the style to a widget when it is polished, at the latest on its first show.
        // This window is not shown, so without this call the font and palette could still be the
        // unstyled ones.
        l->ensurePolished();
        EXPECT_EQ(l->font().family(), ui::font_family()) << name;
        EXPECT_EQ(l->font().pointSize(), points) << name;
        EXPECT_EQ(l->font().bold(), bold) << name;
        EXPECT_EQ(l->palette().color(QPalette::WindowText).name(), color) << name;
        EXPECT_EQ(pixel(l, QPoint(0, 0)).name(), "#f5f5f7") << name;
    }
    EXPECT_EQ(pixel(child<QWidget>("main_frame"), QPoint(5, 5)).name(), "#f5f5f7");
    EXPECT_EQ(root->palette().color(QPalette::Window).name(), "#f5f5f7");
}

TEST_F(window_after_construction,
       buttons_are_white_grey_under_the_pointer_and_themed_when_disabled) {
    root->show();
    root->activateWindow();
    // The pointer checks need a window that really receives enter and leave events, so the test
    // stops here if it does not become active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(root.get()));
    QPushButton* file = button("btn_file");
    EXPECT_EQ(file->font().pointSize(), 10);
    EXPECT_EQ(file->font().family(), ui::font_family());
    EXPECT_EQ(file->palette().color(QPalette::ButtonText).name(), "#1d1d1f");
    // A point of the face clear of the text and the border.
    const auto face = [](QPushButton* b) { return pixel(b, QPoint(b->width() / 2, 2)).name(); };
    EXPECT_EQ(face(file), "#ffffff");
    QTest::mouseMove(file);
    // The move arrives as events, and the button repaints grey only once it knows the pointer is
    // over it. Reading the colour straight after mouseMove could still find it white.
    ASSERT_TRUE(QTest::qWaitFor([&] { return file->underMouse(); }, 2000));
    EXPECT_EQ(face(file), "#e8e8ed");
    // A disabled button keeps the theme's disabled look, even under the pointer.
    QPushButton* stop = button("btn_stop");
    EXPECT_EQ(face(stop), "#dcdad5");
    QTest::mouseMove(stop);
    ASSERT_TRUE(QTest::qWaitFor([&] { return stop->underMouse(); }, 2000));
    EXPECT_EQ(face(stop), "#dcdad5");
    // The pointer has gone on to btn_stop, so this also checks that the grey ends when the pointer
    // leaves.
    EXPECT_EQ(face(file), "#ffffff");
}

TEST_F(window_after_construction, progress_bar_is_an_accent_bar_of_eight_pixels_in_a_grey_trough) {
    root->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(root.get()));
    QProgressBar* b = bar();
    EXPECT_EQ(b->height(), 8 + 2);  // the bar and its one-pixel border
    EXPECT_FALSE(b->isTextVisible());
    // With a range of 0 to 100, a value of 50 fills the left half. The point at a quarter of the
    // width then lies in the filled part and the one at three quarters in the trough, both well
    // away from the boundary.
    b->setValue(50);
    const QImage image = b->grab().toImage();
    const int middle = b->height() / 2;
    EXPECT_EQ(image.pixelColor(b->width() / 4, middle).name(), "#0071e3");
    EXPECT_EQ(image.pixelColor(b->width() * 3 / 4, middle).name(), "#e1e1e1");
    // The top right corner belongs to the one-pixel border, which has the trough's colour.
    EXPECT_EQ(image.pixelColor(b->width() - 1, 0).name(), "#e1e1e1");
    EXPECT_EQ(image.pixelColor(1, 1).name(), "#0071e3");  // the bar's own edge
}

TEST_F(window_after_construction, every_control_is_reached_with_tab_and_pressed_from_the_keyboard) {
    root->show();
    root->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(root.get()));
    button("btn_file")->setFocus();
    // The option comes before "Start Process"; Stop, disabled, is passed over.
    const std::vector<const char*> tab_order = {"combo_styles",   "btn_preview", "btn_folder",
                                                "chk_standalone", "btn_run",     "btn_file"};
    for (const char* name : tab_order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), name);
    }
    struct press {
        const char* name;
        Qt::Key key;
    };
    for (const auto& [name, key] : std::vector<press>{{"btn_file", Qt::Key_Space},
                                                      {"btn_file", Qt::Key_Return},
                                                      {"btn_folder", Qt::Key_Enter},
                                                      {"btn_run", Qt::Key_Space}}) {
        const int before = dialogs->file_dialogs + dialogs->folder_dialogs +
                           static_cast<int>(dialogs->boxes.size());
        button(name)->setFocus();
        QTest::keyClick(button(name), key);
        const int after = dialogs->file_dialogs + dialogs->folder_dialogs +
                          static_cast<int>(dialogs->boxes.size());
        EXPECT_EQ(after, before + 1) << name << " key " << key;
    }
    // The option turns on and off with Space.
    auto* standalone = child<QCheckBox>("chk_standalone");
    standalone->setFocus();
    QTest::keyClick(standalone, Qt::Key_Space);
    EXPECT_TRUE(standalone->isChecked());
    QTest::keyClick(standalone, Qt::Key_Space);
    EXPECT_FALSE(standalone->isChecked());
    // The drop-down opens from the keyboard too.
    combo()->addItems({"Heading 1", "Normal"});
    combo()->setFocus();
    QTest::keyClick(combo(), Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return combo()->view()->isVisible(); }, 2000));
    combo()->hidePopup();
}

// Not a check: pictures of the window for a person to look at.
TEST_F(window_after_construction, renders_pictures_for_review) {
    root->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(root.get()));
    EXPECT_TRUE(root->grab().save(picture_path("quirelane-window.png")));

    write_docx(dir / "Annual report 2024 with a long name that wraps onto two lines.docx",
               para("Intro", "Title") + para("One", "Heading1") + para("Body"), heading_styles);
    choose(dir / "Annual report 2024 with a long name that wraps onto two lines.docx", dir.path());
    // No run is going on: the progress and the states of the two run buttons are set by hand to
    // look like one. The only failures possible here are a window that does not show and a picture
    // that cannot be saved.
    app->update_progress(42);
    button("btn_stop")->setEnabled(true);
    button("btn_run")->setEnabled(false);
    button("btn_folder")->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(root->grab().save(picture_path("quirelane-window-in-use.png")));

    // As a document is dragged over it.
    ui::show_drop_target(*child<QWidget>("main_frame"), true);
    EXPECT_TRUE(root->grab().save(picture_path("quirelane-window-drop-target.png")));
    ui::show_drop_target(*child<QWidget>("main_frame"), false);
}

// Not a check: the screenshot of packaging/org.quirelane.Quirelane.metainfo.xml, at twice the
// window's size, for the project's site to publish.
TEST_F(window_after_construction, renders_the_software_centre_screenshot) {
    write_chapters(dir / "Annual report 2024.docx", 6, 2);
    std::filesystem::create_directory(dir / "Chapters");
    choose(dir / "Annual report 2024.docx", dir / "Chapters");
    app->update_progress(60);
    button("btn_stop")->setEnabled(true);
    button("btn_run")->setEnabled(false);
    root->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(root.get()));
    QApplication::processEvents();
    // The image has twice the window's pixels each way, 920 x 1040 for a window of 460 x 520. The
    // device pixel ratio of 2 makes render() draw in the window's own coordinates at double
    // resolution; without it the window would fill only the top left quarter.
    QImage screenshot(root->size() * 2, QImage::Format_ARGB32);
    screenshot.setDevicePixelRatio(2);
    root->render(&screenshot);
    EXPECT_TRUE(screenshot.save(picture_path("quirelane-main-window.png")));
}

// Not a check: long names without spaces as the labels showed them before (a plain word-wrapped
// QLabel, in the window in place of each) and as they show them now.
TEST_F(window_after_construction, renders_long_name_pictures_for_review) {
    const std::string file =
        "Quarterly_financial_statements_of_the_northern_region_2024_final.docx";
    const std::string folder = "ExportsFromTheDocumentManagementSystemForTheLegalDepartment";
    write_docx(dir / file, para("A", "Heading1"), heading_styles);
    std::filesystem::create_directory(dir / folder);
    choose(dir / file, dir / folder);
    root->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(root.get()));
    QApplication::processEvents();
    // The picture of the present labels is taken first, because the steps after it swap them out
    // of the layout.
    EXPECT_TRUE(root->grab().save(picture_path("quirelane-long-names-after.png")));

    QLayout* column = child<QWidget>("main_frame")->layout();
    std::vector<std::pair<QLabel*, QLabel*>> swapped;
    for (const char* name : {"lbl_file", "lbl_folder"}) {
        QLabel* now = label(name);
        auto* before = new QLabel(now->text(), now->parentWidget());
        // The replacement gets its style name, wrapping, width and alignment before it is first
        // shown, so that it is polished and laid out with all of them in place.
        before->setProperty(ui::named_style, QStringLiteral("Sub.TLabel"));
        before->setWordWrap(true);
        before->setFixedWidth(380);
        before->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        // replaceWidget() hands back the layout item that held the old widget, and the caller owns
        // it. Deleting that item frees only the item: the label itself lives on under its parent
        // and is hidden next, or it would still be painted over its replacement.
        delete column->replaceWidget(now, before);
        now->hide();
        swapped.emplace_back(now, before);
    }
    // The layout places the new labels at once, and processing events lets Qt show them, as
    // children added to a visible window's layout are shown through a queued call.
    column->activate();
    QApplication::processEvents();
    EXPECT_TRUE(root->grab().save(picture_path("quirelane-long-names-before.png")));
    for (auto [now, before] : swapped) {
        delete column->replaceWidget(before, now);
        now->show();
        delete before;
    }
}

// Lightness runs from 0 to 255 and is the mean of the largest and smallest colour component. The
// window's ground #f5f5f7 gives 246 and counts as light; the dark ground #2a2a2e gives 44, and the
// accent #0071e3 gives 113, so neither does.
bool is_light(const QColor& c) { return c.lightness() > 200; }

// A dark desktop palette: light text on dark grounds in every group.
QPalette dark_palette() {
    QPalette dark;
    for (const QPalette::ColorGroup group :
         {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        for (const QPalette::ColorRole role :
             {QPalette::Window, QPalette::Base, QPalette::AlternateBase, QPalette::Button,
              QPalette::ToolTipBase}) {
            dark.setColor(group, role, QColor("#2a2a2e"));
        }
        for (const QPalette::ColorRole role :
             {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::ToolTipText,
              QPalette::BrightText}) {
            dark.setColor(group, role, QColor("#e8e8e8"));
        }
        // Deliberately different from the window's accent, so a selection colour taken over from
        // the desktop fails the comparison with #0071e3.
        dark.setColor(group, QPalette::Highlight, QColor("#7f3fbf"));
    }
    return dark;
}

// The desktop's palettes, the application's and the tooltips', are dark from before the window is
// built until after it is gone.
class dark_desktop {
  public:
    // Both palettes are saved in the initialiser list, which runs before the body replaces them.
    // Saving them after the first setPalette would keep the dark one and leave it in place for the
    // tests that follow.
    dark_desktop() : previous_(QApplication::palette()), previous_tips_(QToolTip::palette()) {
        QApplication::setPalette(dark_palette());
        QToolTip::setPalette(dark_palette());
    }
    ~dark_desktop() {
        QApplication::setPalette(previous_);
        QToolTip::setPalette(previous_tips_);
    }
    // A copy would put the saved palettes back a second time, at the end of its own life.
    dark_desktop(const dark_desktop&) = delete;
    dark_desktop& operator=(const dark_desktop&) = delete;

  private:
    QPalette previous_;
    QPalette previous_tips_;
};

// The order of the bases matters: they are constructed as listed and destroyed in reverse, so the
// dark palettes are in place before window_test starts and are put back after it has ended. With
// the bases swapped, the fixture could start under the ordinary palette.
class window_on_a_dark_desktop : public dark_desktop, public window_test {
  protected:
    // Opens the drop-down's list over two entries and waits until it shows.
    QWidget* open_list() {
        // Entries are added on every call, so a test that opens the list twice must clear the
        // combo box in between.
        combo()->addItems({"Heading 1", "Normal"});
        root->show();
        // The function returns a pointer, so it cannot use the ASSERT macros, which return without
        // a value. After a failure here it goes on and still returns the list's window.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(root.get()));
        combo()->showPopup();
        EXPECT_TRUE(QTest::qWaitFor([&] { return combo()->view()->isVisible(); }, 2000));
        // The view sits inside a separate popup window; that window is returned so that callers
        // can draw the list with its frame.
        return combo()->view()->window();
    }

    // Shows the Done box through Qt's own dialogs and hands it to `look` before closing it.
    void look_at_done_box(const std::function<void(QMessageBox*)>& look) {
        // Registered before the box is opened, because the box has to be looked at and accepted
        // while it is up. The pointer must not be kept after `look` returns: callers copy the
        // palette, colours or picture they want and use those copies once this function is back.
        when_shown<QMessageBox>([&](QMessageBox* box) {
            look(box);
            box->accept();
        });
        ui::qt_dialogs().show_information(root.get(), "Done", "Successfully created 2 files!", {},
                                          QString::fromStdString(dir.path().string()));
    }
};

// The colours the window's own palette gives, in every widget that takes the application's.
struct palette_expectation {
    QPalette::ColorRole role;
    const char* color;
};
// Base is left out because only its lightness is checked, in expect_window_colours. The other
// roles must match exactly.
const std::vector<palette_expectation> window_colours = {
    {QPalette::Window, "#f5f5f7"},     {QPalette::Button, "#f5f5f7"},
    {QPalette::WindowText, "#1d1d1f"}, {QPalette::Text, "#1d1d1f"},
    {QPalette::ButtonText, "#1d1d1f"}, {QPalette::Highlight, "#0071e3"},
};

void expect_window_colours(const QPalette& palette, const char* what) {
    for (const auto& [role, color] : window_colours) {
        EXPECT_EQ(palette.color(QPalette::Active, role).name(), color) << what << " role " << role;
    }
    EXPECT_TRUE(is_light(palette.color(QPalette::Base))) << what;
}

TEST_F(window_on_a_dark_desktop, keeps_the_drop_down_its_list_its_tooltips_and_its_boxes_light) {
    // Makes sure the test can fail: if the desktop's palette itself counted as light, the checks
    // below would pass even with its colours showing through.
    ASSERT_FALSE(is_light(dark_palette().color(QPalette::Base)));
    QWidget* list = open_list();
    expect_window_colours(combo()->palette(), "drop-down");
    expect_window_colours(combo()->view()->palette(), "list");
    // Drawn light: the drop-down's face beside its text, and the list below its first entry.
    EXPECT_TRUE(is_light(pixel(combo(), QPoint(combo()->width() - 40, combo()->height() / 2))));
    // The second entry is used because the first is the current one and may be drawn in the
    // highlight colour, which is not light. visualRect() gives viewport coordinates, so the pixel
    // is read from the viewport, 60 pixels right of the entry's centre to stay clear of its text.
    const QRect second = combo()->view()->visualRect(combo()->model()->index(1, 0));
    EXPECT_TRUE(is_light(pixel(combo()->view()->viewport(), second.center() + QPoint(60, 0))));
    EXPECT_TRUE(is_light(pixel(list, QPoint(list->width() - 3, list->height() / 2))));
    combo()->hidePopup();

    QPalette box_palette;
    QColor box_ground;
    QColor open_button_face;
    look_at_done_box([&](QMessageBox* box) {
        box_palette = box->palette();
        box_ground = pixel(box, QPoint(2, 2));
        for (QAbstractButton* b : box->buttons()) {
            // If no button has this text, the colour stays default constructed, with a lightness
            // of 0, and the check after the box fails instead of passing unnoticed.
            if (b->text() == "Open Folder") open_button_face = pixel(b, QPoint(b->width() / 2, 3));
        }
    });
    expect_window_colours(box_palette, "message box");
    EXPECT_TRUE(is_light(box_ground)) << box_ground.name().toStdString();
    EXPECT_TRUE(is_light(open_button_face)) << open_button_face.name().toStdString();

    // The tooltips that tell each style's parts.
    EXPECT_TRUE(is_light(QToolTip::palette().color(QPalette::ToolTipBase)));
    EXPECT_EQ(QToolTip::palette().color(QPalette::ToolTipText).name(), "#1d1d1f");

    // A role the application's palette left unset would come from the desktop's palette, which
    // the offscreen platform here has none of.
    const QPalette application = QApplication::palette();
    for (int g = 0; g < QPalette::NColorGroups; ++g) {
        for (int r = 0; r < QPalette::NColorRoles; ++r) {
            // NoRole lies within the range of the loop but stands for the absence of a role, so no
            // brush is expected for it.
            if (r == QPalette::NoRole) continue;
            EXPECT_TRUE(application.isBrushSet(static_cast<QPalette::ColorGroup>(g),
                                               static_cast<QPalette::ColorRole>(r)))
                << "group " << g << " role " << r;
        }
    }
}

// The list and the box, with the window at the left: `list` drawn where it shows over the
// window, `box` beside it.
QImage window_with_list_and_box(QWidget* window, QWidget* list, const QImage& box) {
    const QImage window_image = window->grab().toImage();
    // The box starts 20 pixels right of the window, at x = 480 for a window 460 wide, and the
    // taller of the two sets the height. The grey fill covers the gap and whatever the shorter one
    // leaves.
    QImage picture(window_image.width() + 20 + box.width(),
                   std::max(window_image.height(), box.height()), QImage::Format_ARGB32);
    picture.fill(Qt::gray);
    QPainter painter(&picture);
    painter.drawImage(0, 0, window_image);
    // A popup is a window of its own and so is not part of the window's grab. The difference of
    // the two global positions is its place relative to the window, where it is painted over the
    // first image.
    painter.drawImage(list->mapToGlobal(QPoint(0, 0)) - window->mapToGlobal(QPoint(0, 0)),
                      list->grab().toImage());
    painter.drawImage(window_image.width() + 20, 0, box);
    return picture;
}

// Not a check: on a dark desktop, the window with its list open and the Done box, as they were
// before the window gave the application its palette (the desktop's palette left in place) and
// as they are now.
TEST_F(window_on_a_dark_desktop, renders_pictures_for_review) {
    // Kept because the second pass replaces the application's palette. "after" has to come first,
    // while the palette set up with the window is still in force.
    const QPalette window_palette = QApplication::palette();
    for (const char* when : {"after", "before"}) {
        if (std::string(when) == "before") QApplication::setPalette(dark_palette());
        // Lets the widgets take in a changed palette before they are drawn.
        QApplication::processEvents();
        QImage box;
        look_at_done_box([&](QMessageBox* b) { box = b->grab().toImage(); });
        QWidget* list = open_list();
        const QImage picture = window_with_list_and_box(root.get(), list, box);
        combo()->hidePopup();
        // Without this the second pass would list the two entries twice, as open_list() adds them
        // again.
        combo()->clear();
        EXPECT_TRUE(picture.save(
            picture_path((std::string("quirelane-dark-desktop-") + when + ".png").c_str())));
    }
    // Ends the "before" state while the window still exists; the desktop's own palettes come back
    // later, when dark_desktop is destroyed.
    QApplication::setPalette(window_palette);
}

}  // namespace
}  // namespace quirelane::test

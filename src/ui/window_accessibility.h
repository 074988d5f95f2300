#pragma once

class QComboBox;
class QWidget;

namespace quirelane::ui {

// Gives the window `root` and each of its controls (found by object name) the accessible name
// and description that screen readers and other assistive tools announce, and the window the
// role of an application's frame. Call once the widgets are built.
void describe_controls(QWidget& root);

// Puts what the selected style's entry tells (how many parts a run at it writes) in the closed
// drop-down's tooltip and accessible description, for keyboard and screen-reader users who never
// see the list's tooltips; without a selection, what the drop-down is for.
void describe_selected_style(QComboBox& combo);

}  // namespace quirelane::ui

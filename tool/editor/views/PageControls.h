#pragma once
// The run-time controls of the page on display, as the design's control
// arrays: by kind (kv::ControlKind: description labels, auto-refresh boxes,
// point lists, mark lists, option lists, value boxes, units labels) and
// element number. Element 0 of each array is the design-time template and is
// never bound; a number the page does not have answers null.
#include <array>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QWidget;

namespace kv::editor {

class PageControls {
public:
    PageControls();

    QWidget* control(int kind, int number) const;
    // The highest element number bound in a kind's array.
    int count(int kind) const;
    QLineEdit* txtValue(int n) const;
    QComboBox* cmbValue(int n) const;
    QComboBox* cmbPoint(int n) const;
    QComboBox* cmbMark(int n) const;
    QCheckBox* chkAuto(int n) const;
    QLabel* lblDescription(int n) const;
    QLabel* lblUnits(int n) const;
    // A point, mark or option list; null for another kind.
    QComboBox* list(int kind, int number) const;

    // Binds a control to its element.
    void add(int kind, int number, QWidget* w);
    // Unbinds the highest element of a kind's array and hands it over (null
    // for an element never bound, or when the array is empty).
    QWidget* takeLast(int kind);

private:
    std::array<std::vector<QWidget*>, 8> controls_;  // by kind; element 0 unused
};

} // namespace kv::editor

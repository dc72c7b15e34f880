/*
 * Keeps the current page's widgets in one array per control kind, indexed by control number, so
 * that a number leads back to its widget. PageBuilder registers each control through add and
 * empties the arrays through takeLast when it unloads the page. Only pointers are held; nothing
 * here deletes a widget.
 */
#include "views/PageControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "Definitions.h"

namespace kv::editor {

PageControls::PageControls() {
    for (auto& v : controls_) v.assign(1, nullptr);  // element 0: the design template, never bound
}

QWidget* PageControls::control(int kind, int number) const {
    if (kind < 1 || kind > 7 || number < 1) return nullptr;
    const auto& array = controls_[kind];
    return number < static_cast<int>(array.size()) ? array[number] : nullptr;
}

int PageControls::count(int kind) const {
    if (kind < 1 || kind > 7) return 0;
    // The highest number held, gaps included: with only number 3 added, this gives 3.
    return static_cast<int>(controls_[kind].size()) - 1;
}

// Null for an unused number and for a widget of another class alike.
QLineEdit* PageControls::txtValue(int n) const { return qobject_cast<QLineEdit*>(control(kTxtValue, n)); }
QComboBox* PageControls::cmbValue(int n) const { return qobject_cast<QComboBox*>(control(kCmbValue, n)); }
QComboBox* PageControls::cmbPoint(int n) const { return qobject_cast<QComboBox*>(control(kCmbPoint, n)); }
QComboBox* PageControls::cmbMark(int n) const { return qobject_cast<QComboBox*>(control(kCmbMark, n)); }
QCheckBox* PageControls::chkAuto(int n) const { return qobject_cast<QCheckBox*>(control(kChkAuto, n)); }
QLabel* PageControls::lblDescription(int n) const { return qobject_cast<QLabel*>(control(kLblDescription, n)); }
QLabel* PageControls::lblUnits(int n) const { return qobject_cast<QLabel*>(control(kLblUnits, n)); }

QComboBox* PageControls::list(int kind, int number) const {
    if (kind != kCmbPoint && kind != kCmbMark && kind != kCmbValue) return nullptr;
    return qobject_cast<QComboBox*>(control(kind, number));
}

void PageControls::add(int kind, int number, QWidget* w) {
    if (kind < 1 || kind > 7 || number < 1) return;
    auto& array = controls_[kind];
    // Adding number 3 to a fresh array grows it to four elements, leaving 1 and 2 null.
    if (static_cast<int>(array.size()) <= number) array.resize(number + 1, nullptr);
    array[number] = w;
}

QWidget* PageControls::takeLast(int kind) {
    // Element 0 stays. Null may also be a gap, so emptying loops must test count, not this result.
    if (kind < 1 || kind > 7 || controls_[kind].size() <= 1) return nullptr;
    QWidget* w = controls_[kind].back();
    controls_[kind].pop_back();
    return w;
}

} // namespace kv::editor

#pragma once
// A widget that carries a painter: it owns the backing image the painter
// draws on (its own drawing surface), shows it on every paint, forwards mouse
// presses/releases and key presses to the painter, and keeps the registered
// page widgets as its children for the painter to place. Wizard forms use it
// as their window (paint handler: WizardDraw).
#include "PaintSurface.h"
#include "QtWindowSystem.h"
#include "TabStrip.h"

#include <QWidget>

#include <functional>
#include <memory>

namespace kv::painter {

class TabHostWidget : public QWidget {
    Q_OBJECT
public:
    explicit TabHostWidget(QWidget* parent = nullptr);
    ~TabHostWidget() override;

    clsYourBasicTab& painter() { return *painter_; }
    QtWindowSystem& windowSystem() { return windows_; }
    ImageSurface& surface() { return surface_; }
    WindowHandle handle() { return windows_.handleOf(this); }
    // Handle of any widget (pages, buttons, the top-level window).
    WindowHandle handleOf(QWidget* w) { return windows_.handleOf(w); }

    // Makes page a shown child of this widget and registers it as page
    // Index of the painter.
    void registerPage(std::int16_t Index, QWidget* page);
    // Runs at the start of every paint (e.g. the wizard frame's WizardDraw).
    void setPaintHandler(std::function<void()> handler) { paintHandler_ = std::move(handler); }
    // Whether mouse and key events go to the painter (tab strips: yes).
    void setInputForwarding(bool on) { forwardInput_ = on; }

    // Key code and modifier mask the painter understands (0 when none).
    static int virtualKeyOf(int qtKey);
    static std::int16_t shiftMaskOf(Qt::KeyboardModifiers modifiers);

signals:
    // The painter's selection changed through mouse or keyboard.
    void tabSelected(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    ColorRef background() const;
    void afterInput(std::int16_t before);

    QtWindowSystem windows_;
    ImageSurface surface_;
    std::unique_ptr<clsYourBasicTab> painter_;
    std::function<void()> paintHandler_;
    bool forwardInput_ = true;
    bool inPaint_ = false;
};

} // namespace kv::painter

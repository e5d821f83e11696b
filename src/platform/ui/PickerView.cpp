#include "platform/ui/PickerView.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "platform/ui/Controls.h"
#include "platform/ui/FocusChain.h"

namespace platform {

QString PickerViewDelegate::pickerView_titleForRow_forComponent(PickerView*, int, int) {
    return {};
}
QWidget* PickerViewDelegate::pickerView_viewForRow_forComponent_reusingView(PickerView*, int, int,
                                                                            QWidget*) {
    return nullptr;
}
void PickerViewDelegate::pickerView_didSelectRow_inComponent(PickerView*, int, int) {}

namespace {
constexpr int kRowInset = 4;
// The arrows of a wheel with no room for a neighbouring row: drawn in strips at least this
// high, this wide each side of their middle.
constexpr double kArrowMinStrip = 8;
constexpr double kArrowHalfWidth = 7;
const QColor kArrowColor(0, 0, 0, 110);

// Lies over the wheels: the rows fade towards the edges, as on a turning drum, and the
// selection indicator frames the middle row. Where a wheel has no room for a whole row
// between the middle one and an edge, an arrow in that strip shows that it turns that way.
class PickerGlass : public QWidget {
public:
    explicit PickerGlass(PickerView* picker) : QWidget(picker), m_picker(picker) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const double h = height(), band = PickerView::kRowHeight;
        const double top = h / 2 - band / 2;
        QColor solid = m_picker->palette().color(QPalette::Window);
        QColor clear = solid;
        clear.setAlpha(0);
        if (top > 0) {
            QColor mist = solid;
            mist.setAlpha(200);
            QLinearGradient g(0, 0, 0, top);
            g.setColorAt(0, solid);
            g.setColorAt(0.5, mist);
            g.setColorAt(1, clear);
            p.fillRect(QRectF(0, 0, width(), top), g);
            QLinearGradient g2(0, h, 0, h - top);
            g2.setColorAt(0, solid);
            g2.setColorAt(0.5, mist);
            g2.setColorAt(1, clear);
            p.fillRect(QRectF(0, h - top, width(), top), g2);
        }
        if (top >= kArrowMinStrip && top < band) paintArrows(p, top);
        if (m_picker->showsSelectionIndicator()) {
            p.setPen(QColor(0, 0, 0, 56));
            p.drawLine(QPointF(0, top), QPointF(width(), top));
            p.drawLine(QPointF(0, top + band), QPointF(width(), top + band));
        }
        if (m_picker->alpha() < 1.0) {
            QColor veil = solid;
            veil.setAlphaF(float(1.0 - std::clamp(m_picker->alpha(), 0.0, 1.0)));
            p.fillRect(rect(), veil);
        }
        // With several wheels the ring frames the one the arrow keys turn.
        if (showsFocusRing(m_picker)) paintFocusRing(p, m_picker->keyboardComponentRect(), 4);
    }

private:
    // In each wheel's strips above and below the middle row, towards the rows it can turn to.
    void paintArrows(QPainter& p, double strip) {
        const int n = m_picker->numberOfComponents();
        const double h = height();
        const double half = std::min(kArrowHalfWidth, strip / 2);
        const double rise = std::min(kArrowHalfWidth / 2, strip / 2 - 2);
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(kArrowColor, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        for (int c = 0; c < n; ++c) {
            const int rows = m_picker->numberOfRowsInComponent(c);
            const int selected = m_picker->selectedRowInComponent(c);
            const double x = (width() * c / n + width() * (c + 1) / n) / 2.0;
            if (selected > 0) {
                const double y = strip / 2;
                p.drawPolyline(QPolygonF({QPointF(x - half, y + rise / 2), QPointF(x, y - rise / 2),
                                          QPointF(x + half, y + rise / 2)}));
            }
            if (selected >= 0 && selected < rows - 1) {
                const double y = h - strip / 2;
                p.drawPolyline(QPolygonF({QPointF(x - half, y - rise / 2), QPointF(x, y + rise / 2),
                                          QPointF(x + half, y - rise / 2)}));
            }
        }
        p.restore();
    }

    PickerView* m_picker;
};

constexpr int kSettleMs = 200;
constexpr double kClickSlop = 4;
}  // namespace

PickerView::PickerView(QWidget* parent) : QWidget(parent) {
    watchFocusRings();
    m_glass = new PickerGlass(this);
    setFocusPolicy(Qt::TabFocus);
    resize(320, 216);
}

PickerView::~PickerView() = default;

void PickerView::setDataSource(PickerViewDataSource* dataSource) {
    m_dataSource = dataSource;
    m_loaded = false;
    update();
}

void PickerView::setDelegate(PickerViewDelegate* delegate) {
    m_delegate = delegate;
    m_loaded = false;
    update();
}

void PickerView::setShowsSelectionIndicator(bool shows) {
    m_showsIndicator = shows;
    m_glass->update();
}

void PickerView::setUserInteractionEnabled(bool enabled) {
    if (m_interaction && !enabled) {
        // A drag in progress goes back to its row: its release no longer picks.
        const int dragged = m_dragComponent;
        m_dragComponent = -1;
        if (dragged >= 0 && dragged < m_wheels.size()) {
            m_wheels[dragged].offset = m_wheels[dragged].selected;
            layoutRows(dragged);
        }
        for (int c = 0; c < m_wheels.size(); ++c) finishTurn(c, true);
    }
    m_interaction = enabled;
    setFocusPolicy(enabled ? Qt::TabFocus : Qt::NoFocus);
    if (!enabled && hasFocus()) clearFocus();
}

void PickerView::setAlpha(qreal alpha) {
    m_alpha = alpha;
    m_glass->update();
}

void PickerView::ensureLoaded() {
    if (!m_loaded) rebuild();
}

int PickerView::numberOfComponents() const {
    const_cast<PickerView*>(this)->ensureLoaded();
    return int(m_wheels.size());
}

int PickerView::numberOfRowsInComponent(int component) const {
    const_cast<PickerView*>(this)->ensureLoaded();
    if (component < 0 || component >= m_wheels.size()) return 0;
    return m_wheels[component].rows;
}

void PickerView::reloadAllComponents() {
    rebuild();
}

void PickerView::rebuild() {
    m_loaded = true;
    const int count =
        m_dataSource ? std::max(0, m_dataSource->numberOfComponentsInPickerView(this)) : 0;
    // Wheels that stay keep their selection, as a reload on the phone does.
    while (m_wheels.size() > count) {
        Wheel w = m_wheels.takeLast();
        delete w.animation;
        delete w.column;
    }
    while (m_wheels.size() < count) {
        Wheel w;
        w.column = new QWidget(this);
        w.column->setAttribute(Qt::WA_TransparentForMouseEvents);
        w.column->show();
        m_wheels << w;
    }
    for (int c = 0; c < count; ++c) reloadComponent(c);
    layoutColumns();
}

void PickerView::reloadComponent(int component) {
    if (!m_loaded) {
        rebuild();
        return;
    }
    if (component < 0 || component >= m_wheels.size()) return;
    finishTurn(component, false);  // the rows change under it: the old pick no longer holds
    Wheel& w = m_wheels[component];
    w.rows = m_dataSource
                 ? std::max(0, m_dataSource->pickerView_numberOfRowsInComponent(this, component))
                 : 0;
    w.selected = std::clamp(w.selected, 0, std::max(0, w.rows - 1));
    w.offset = w.selected;
    recycleAll(w);
    layoutRows(component);
}

int PickerView::selectedRowInComponent(int component) const {
    const_cast<PickerView*>(this)->ensureLoaded();
    if (component < 0 || component >= m_wheels.size()) return -1;
    const Wheel& w = m_wheels[component];
    return w.rows > 0 ? w.selected : -1;
}

QWidget* PickerView::viewForRow(int row, int component) const {
    const_cast<PickerView*>(this)->ensureLoaded();
    if (component < 0 || component >= m_wheels.size()) return nullptr;
    return m_wheels[component].visible.value(row, nullptr);
}

void PickerView::selectRow(int row, int component, bool animated) {
    ensureLoaded();
    if (component < 0 || component >= m_wheels.size()) return;
    if (row < 0 || row >= m_wheels[component].rows) return;
    settle(component, row, animated, false);
}

void PickerView::pickRow(int row, int component) {
    ensureLoaded();
    if (!m_interaction) return;
    if (component < 0 || component >= m_wheels.size()) return;
    if (row < 0 || row >= m_wheels[component].rows) return;
    settle(component, row, false, true);
}

void PickerView::reportPick(int row, int component) {
    if (m_delegate) m_delegate->pickerView_didSelectRow_inComponent(this, row, component);
}

void PickerView::finishTurn(int component, bool report) {
    Wheel& w = m_wheels[component];
    QVariantAnimation* anim = w.animation;
    if (!anim) return;
    w.animation = nullptr;
    anim->stop();
    anim->deleteLater();
    w.offset = w.selected;
    layoutRows(component);
    const bool pending = w.pendingPick;
    w.pendingPick = false;
    if (report && pending) reportPick(w.selected, component);
}

void PickerView::settle(int component, int row, bool animated, bool userPick) {
    finishTurn(component, true);
    Wheel& w = m_wheels[component];
    w.selected = row;
    if (!animated || std::abs(w.offset - row) < 1e-9) {
        w.offset = row;
        layoutRows(component);
        if (userPick) reportPick(row, component);
        return;
    }
    auto* anim = new QVariantAnimation(this);
    anim->setStartValue(w.offset);
    anim->setEndValue(double(row));
    anim->setDuration(kSettleMs);
    anim->setEasingCurve(QEasingCurve::OutCubic);
    w.animation = anim;
    w.pendingPick = userPick;
    connect(anim, &QVariantAnimation::valueChanged, this,
            [this, component, anim](const QVariant& v) {
                if (component >= m_wheels.size() || m_wheels[component].animation != anim) return;
                m_wheels[component].offset = v.toDouble();
                layoutRows(component);
            });
    connect(anim, &QVariantAnimation::finished, this, [this, anim, component] {
        if (component < m_wheels.size() && m_wheels[component].animation == anim)
            finishTurn(component, true);
    });
    anim->start();
}

void PickerView::recycleAll(Wheel& w) {
    for (QWidget* v : std::as_const(w.visible)) {
        v->hide();
        w.reusable << v;
    }
    w.visible.clear();
}

QWidget* PickerView::makeRowView(int row, int component, QWidget* reusing) {
    QWidget* v = m_delegate ? m_delegate->pickerView_viewForRow_forComponent_reusingView(
                                  this, row, component, reusing)
                            : nullptr;
    if (!v) {
        // No view of the delegate's own: the title in a plain label.
        const QString title =
            m_delegate ? m_delegate->pickerView_titleForRow_forComponent(this, row, component)
                       : QString();
        auto* label = qobject_cast<QLabel*>(reusing);
        if (!label) label = new Label;
        label->setAlignment(Qt::AlignCenter);
        setPlainText(label, title);
        v = label;
    }
    return v;
}

void PickerView::layoutColumns() {
    m_glass->setGeometry(rect());
    m_glass->raise();
    // The wheels show whole rows only: a row cut by the picker's edge would sit as a half
    // line of text against whatever lies above or below the picker. The strip left over
    // between the whole rows around the middle and each edge shows none; where no whole row
    // fits there, the glass draws an arrow in it.
    const double band = height() / 2.0 - kRowHeight / 2;
    const int inset = band > 0 ? int(std::floor(std::fmod(band, kRowHeight))) : 0;
    const int n = int(m_wheels.size());
    for (int c = 0; c < n; ++c) {
        const int x0 = width() * c / n;
        const int x1 = width() * (c + 1) / n;
        m_wheels[c].column->setGeometry(x0, inset, x1 - x0, height() - 2 * inset);
        layoutRows(c);
    }
}

void PickerView::layoutRows(int component) {
    if (m_glass) m_glass->update();  // its arrows follow the selection
    Wheel& w = m_wheels[component];
    QWidget* col = w.column;
    const double mid = col->height() / 2.0;
    auto topOf = [&](int row) { return mid - kRowHeight / 2 + (row - w.offset) * kRowHeight; };
    int first = int(std::floor(w.offset - (mid + kRowHeight / 2) / kRowHeight));
    int last = int(std::ceil(w.offset + (mid + kRowHeight / 2) / kRowHeight));
    first = std::max(first, 0);
    last = std::min(last, w.rows - 1);
    // Rows out of sight go back for reuse before new ones are asked for.
    for (auto it = w.visible.begin(); it != w.visible.end();) {
        const double top = topOf(it.key());
        if (it.key() < first || it.key() > last || top >= col->height() || top + kRowHeight <= 0) {
            it.value()->hide();
            w.reusable << it.value();
            it = w.visible.erase(it);
        } else {
            ++it;
        }
    }
    for (int row = first; row <= last; ++row) {
        const double top = topOf(row);
        if (top >= col->height() || top + kRowHeight <= 0) continue;
        QWidget* v = w.visible.value(row, nullptr);
        if (!v) {
            QWidget* reusing = w.reusable.isEmpty() ? nullptr : w.reusable.takeLast();
            v = makeRowView(row, component, reusing);
            if (reusing && v != reusing) w.reusable << reusing;
            w.reusable.removeAll(v);
            v->setParent(col);
            v->setAttribute(Qt::WA_TransparentForMouseEvents);
            w.visible.insert(row, v);
        }
        v->setGeometry(kRowInset, int(std::lround(top)), col->width() - 2 * kRowInset,
                       int(kRowHeight));
        v->show();
    }
}

void PickerView::resizeEvent(QResizeEvent*) {
    ensureLoaded();
    layoutColumns();
}

int PickerView::componentAt(double x) const {
    const int n = int(m_wheels.size());
    if (n == 0 || width() <= 0) return -1;
    return std::clamp(int(x * n / width()), 0, n - 1);
}

void PickerView::mousePressEvent(QMouseEvent* e) {
    ensureLoaded();
    const int c = componentAt(e->position().x());
    if (!m_interaction || e->button() != Qt::LeftButton || c < 0 || m_wheels[c].rows == 0) {
        e->ignore();
        return;
    }
    // A wheel still turning comes to rest on its row first, so the press starts from there.
    finishTurn(c, true);
    if (c >= m_wheels.size()) return;
    const Wheel& w = m_wheels[c];
    m_dragComponent = c;
    m_dragStartY = e->position().y();
    m_dragStartOffset = w.offset;
    m_dragMoved = false;
}

void PickerView::mouseMoveEvent(QMouseEvent* e) {
    if (m_dragComponent < 0) return;
    const double dy = e->position().y() - m_dragStartY;
    if (std::abs(dy) > kClickSlop) m_dragMoved = true;
    if (!m_dragMoved) return;
    Wheel& w = m_wheels[m_dragComponent];
    w.offset = std::clamp(m_dragStartOffset - dy / kRowHeight, -0.5, w.rows - 0.5);
    layoutRows(m_dragComponent);
}

void PickerView::mouseReleaseEvent(QMouseEvent* e) {
    const int c = m_dragComponent;
    m_dragComponent = -1;
    if (c < 0 || c >= m_wheels.size()) return;
    Wheel& w = m_wheels[c];
    int target;
    if (m_dragMoved) {
        target = int(std::lround(w.offset));
    } else {
        // A click on a row off the middle turns the wheel to it: above or below the middle
        // row, at least one row that way. One on the middle row is no pick.
        const double fromMid = (e->position().y() - height() / 2.0) / kRowHeight;
        const int rows = std::abs(fromMid) < 0.5 ? 0 : int(std::floor(std::abs(fromMid) + 0.5));
        target = int(std::lround(w.offset)) + (fromMid < 0 ? -rows : rows);
        if (target == w.selected && std::abs(w.offset - w.selected) < 1e-9) return;
    }
    target = std::clamp(target, 0, w.rows - 1);
    // A click beyond the first or last row leaves the wheel where it is: no pick.
    if (!m_dragMoved && target == w.selected && std::abs(w.offset - w.selected) < 1e-9) return;
    settle(c, target, true, true);
}

void PickerView::keyPressEvent(QKeyEvent* e) {
    ensureLoaded();
    const int n = int(m_wheels.size());
    // Only the bare arrows choose a wheel: Alt+Left and Alt+Right are the window's (back and
    // forward), and climb to it as from every other control.
    const bool bare = (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    const int side = !bare ? 0 : e->key() == Qt::Key_Right ? 1 : e->key() == Qt::Key_Left ? -1 : 0;
    if (side != 0 && n > 1) {
        e->accept();
        const int c = std::clamp(keyboardComponent() + side, 0, n - 1);
        if (c != m_keyComponent) {
            m_keyComponent = c;
            m_glass->update();
        }
        return;
    }
    const int step = e->key() == Qt::Key_Down ? 1 : e->key() == Qt::Key_Up ? -1 : 0;
    const int c = keyboardComponent();
    if (step == 0 || !m_interaction || c < 0 || m_wheels[c].rows == 0) {
        QWidget::keyPressEvent(e);
        return;
    }
    e->accept();
    const Wheel& w = m_wheels[c];
    const int target = std::clamp(w.selected + step, 0, w.rows - 1);
    if (target != w.selected) settle(c, target, true, true);
}

int PickerView::keyboardComponent() const {
    if (m_wheels.isEmpty()) return -1;
    return std::clamp(m_keyComponent, 0, int(m_wheels.size()) - 1);
}

QRectF PickerView::keyboardComponentRect() const {
    const int n = int(m_wheels.size());
    const int c = keyboardComponent();
    if (n < 2 || c < 0) return QRectF(rect());
    const int x0 = width() * c / n;
    const int x1 = width() * (c + 1) / n;
    return QRectF(x0, 0, x1 - x0, height());
}

void PickerView::focusInEvent(QFocusEvent* e) {
    QWidget::focusInEvent(e);
    if (m_glass) m_glass->update();
}

void PickerView::focusOutEvent(QFocusEvent* e) {
    QWidget::focusOutEvent(e);
    if (m_glass) m_glass->update();
}

void PickerView::wheelEvent(QWheelEvent* e) {
    ensureLoaded();
    const int c = componentAt(e->position().x());
    const int steps = e->angleDelta().y() / 120;
    if (!m_interaction || c < 0 || m_wheels[c].rows == 0 || steps == 0) {
        e->ignore();
        return;
    }
    const Wheel& w = m_wheels[c];
    const int target = std::clamp(w.selected - steps, 0, w.rows - 1);
    if (target != w.selected) settle(c, target, true, true);
}

}  // namespace platform

#pragma once
// A list or tree that, while it has no rows, tells the user in grey how to
// fill it.
#include <QPainter>
#include <QPalette>
#include <QString>

namespace tav::online {

template <class View>
class THintedView : public View {
 public:
  using View::View;

  void SetEmptyHint(const QString& text) {
    if (text == fHint) return;
    fHint = text;
    this->viewport()->update();
  }
  const QString& EmptyHint() const { return fHint; }

 protected:
  void paintEvent(QPaintEvent* e) override {
    View::paintEvent(e);
    if (fHint.isEmpty() || this->model()->rowCount(this->rootIndex()) > 0) return;
    QPainter p(this->viewport());
    p.setPen(this->palette().color(QPalette::PlaceholderText));
    p.drawText(this->viewport()->rect().adjusted(16, 8, -16, -8),
               Qt::AlignCenter | Qt::TextWordWrap, fHint);
  }

 private:
  QString fHint;
};

}  // namespace tav::online

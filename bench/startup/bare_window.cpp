// The yardstick of the start-up benchmark: a bare Qt 5 window of the sign-in window's size with a
// band of its colour, so the benchmark finds and times both through X the same way.
#include <QApplication>
#include <QPainter>
#include <QWidget>

namespace {
class BareWindow : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        painter.fillRect(0, 0, width(), 120, QColor(0x1e, 0x6f, 0xd9));
    }
};
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    BareWindow window;
    window.setFixedSize(358, 498);
    window.show();
    return app.exec();
}

// The yardstick of the host's start-up: a bare Qt Widgets window, made the
// way the host makes its own (application names, caption, geometry), that
// exits as soon as its first frame is painted. inventaire_startup_benchmark
// times it beside `inventaire --first-frame`.

#include <QApplication>
#include <QWidget>

namespace {

class BareWindow : public QWidget
{
protected:
    void paintEvent(QPaintEvent *event) override
    {
        QWidget::paintEvent(event);
        // Queued behind the painting: the frame is complete and flushed.
        if (!m_painted) {
            m_painted = true;
            QMetaObject::invokeMethod(qApp, [] { QApplication::exit(0); }, Qt::QueuedConnection);
        }
    }

private:
    bool m_painted = false;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication::setOrganizationName(QStringLiteral("com.nordavel"));
    QApplication::setApplicationName(QStringLiteral("inventaire"));
    QApplication application(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Inventaire NORDAVEL"));
    BareWindow window;
    window.setWindowTitle(QStringLiteral("Inventaire NORDAVEL"));
    window.setGeometry(10, 10, 1280, 720);
    window.show();
    return application.exec();
}

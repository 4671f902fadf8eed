// A drop target as a Qt file manager's folder view is one: it takes a drag
// of file URLs offered for copying, and copies each local file into its
// folder under the file's own name. Every drop is reported on standard output
// as one line "drop ACTION URL...", flushed at once.
// Usage: drop_target FOLDER X Y
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QTextStream>
#include <QUrl>
#include <QWidget>
#include <cstdio>

namespace {

class DropTarget final : public QWidget {
 public:
  explicit DropTarget(QString folder) : folder_(std::move(folder)) {
    setWindowTitle("Drop target");
    setAcceptDrops(true);
  }

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override {
    if (event->mimeData()->hasUrls() && (event->possibleActions() & Qt::CopyAction)) {
      event->setDropAction(Qt::CopyAction);
      event->accept();
    }
  }
  void dragMoveEvent(QDragMoveEvent* event) override {
    event->setDropAction(Qt::CopyAction);
    event->accept();
  }
  void dropEvent(QDropEvent* event) override {
    QString line = event->dropAction() == Qt::CopyAction ? "drop copy" : "drop other";
    for (const QUrl& url : event->mimeData()->urls()) {
      line += " " + url.toString(QUrl::FullyEncoded);
      if (!url.isLocalFile()) continue;
      const QFileInfo source(url.toLocalFile());
      QFile::copy(source.filePath(), QDir(folder_).filePath(source.fileName()));
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
  }

 private:
  QString folder_;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationDisplayName("Drop target");
  if (argc != 4) {
    std::fprintf(stderr, "usage: drop_target FOLDER X Y\n");
    return 2;
  }
  DropTarget target(QString::fromLocal8Bit(argv[1]));
  target.setGeometry(QString(argv[2]).toInt(), QString(argv[3]).toInt(), 300, 200);
  target.show();
  return application.exec();
}

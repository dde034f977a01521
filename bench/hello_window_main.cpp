// The reference of the start-up figure: Qt's own "Hello world!" program, a push button with a
// line of text in a window of its own, built by this project with its compiler and flags. The
// least a window that shows any text does: the font configuration read, a face found and
// loaded, the text laid out and drawn.
#include <QApplication>
#include <QPushButton>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QPushButton hello("Hello world!");
  hello.setObjectName("HelloWindow");
  hello.resize(100, 30);
  hello.show();
  return QApplication::exec();
}

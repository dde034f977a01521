// The reference of the start-up figure: Qt's own "Hello world!" button, in a window of
// MainWindow's size (as the empty reference is) so that both programs paint as much surface,
// built by this project with its compiler and flags. The least a window that shows any text
// does: the font configuration read, a face found and loaded, the text laid out and drawn.
#include <QApplication>
#include <QPushButton>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setObjectName("HelloWindow");
  window.resize(698, 490);
  QPushButton hello("Hello world!", &window);
  hello.move(8, 8);
  window.show();
  return QApplication::exec();
}

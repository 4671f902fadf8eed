// GoogleTest with a QApplication set up as the program sets up its own.
#include <gtest/gtest.h>

#include <QApplication>
#include <memory>

#include "ui/qt/application.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Listing the tests needs no display.
  std::unique_ptr<QApplication> application;
  if (!GTEST_FLAG_GET(list_tests)) {
    application = std::make_unique<QApplication>(argc, argv);
    tarvok::ui::SetUpApplication(*application);
  }
  return RUN_ALL_TESTS();
}

// Entry of every Qt test program: headless, one application object for the whole run.
#include <gtest/gtest.h>

#include <QApplication>

#include "platform/Application.h"

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    ulmar::UlmarApplication app(argc, argv);
    return RUN_ALL_TESTS();
}

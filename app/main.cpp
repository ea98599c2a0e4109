/*
 * The process entry passes its arguments unchanged to WinMain and returns its result.
 */
#include "app/WinMain.h"

int main(int argc, char** argv)
{
    return ulmar::WinMain(argc, argv);
}

// quirelane: the window.
#include "ui/app_main.h"

int main(int argc, char** argv) { return quirelane::ui::app_main(argc, argv); }

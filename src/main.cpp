#include "app.h"

int main() { return kst::run_app(); }

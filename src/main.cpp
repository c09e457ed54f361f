#include "launcher/run.h"

int main() { orvane::run(); }

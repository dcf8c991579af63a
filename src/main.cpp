#include "app/run.hpp"

int main() { return orlu::run(); }

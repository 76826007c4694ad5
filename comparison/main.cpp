// The program entry: the run frame starts the comparison run.
#include "comparison/run.h"
#include "records/program.h"

int main(int argc, char** argv) { records::run_program(argc, argv, comparison::run_comparison); }

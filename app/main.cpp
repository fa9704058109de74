// Tovrani: a prize draw for the stage.
#include "app/Program.h"

int main(int argc, char** argv) {
  tovrani::Program program(argc, argv);
  return program.Run();
}

// Runs the launcher's start-up on the file named by the first argument instead of the
// running executable: for files that cannot be executables themselves (too short ones).
#include "launcher/launcher.h"

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    return zova::launcher::runLauncher(argv[1], argc - 1, argv + 1);
}

// Compiled with the stricter warnings a program using the library may build with (see
// CMakeLists.txt), so that the public headers stay clean under them.
#include <arviewer/arviewer.h>

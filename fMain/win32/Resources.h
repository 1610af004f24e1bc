// Ids of the program's resources, shared by the resource script and the code
// (hence a guard the resource compiler understands, and a macro).
#ifndef DOLMEN_TWEAKS_RESOURCES_H
#define DOLMEN_TWEAKS_RESOURCES_H

// The application icon (32x32 and 16x16).
#define DOLMEN_TWEAKS_ICON 100

#endif  // DOLMEN_TWEAKS_RESOURCES_H

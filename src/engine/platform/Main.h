#pragma once
// The program's entry point goes through SDL's: on a phone SDL's activity starts the game by
// calling SDL_main, which this header makes of the program's main(); on the desktop main()
// stays main(). Include it in the file that defines main, and only there.

#include <SDL_main.h>

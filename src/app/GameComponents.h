#pragma once
// Makes every component type of the game known to the template loader.

void RegisterGameComponents();

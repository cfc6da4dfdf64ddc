#pragma once
// The screen print on a PCL (LaserJet) printer, started by the command loop's p.
void printScreen();

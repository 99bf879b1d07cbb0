/*
 * Returns 0 only if a random draw is below 1 and noon gives non-empty time text.
 */
#include "clock/clock_texts.h"
#include "ui/form1.h"
#include "walker/random_source.h"

int main() {
    mekkoro::SeededRandom random;
    const mekkoro::LocalReading noon{1, 0, 1, 12, 0, 0};
    return random.Draw() < 1.0f && noon == noon && !mekkoro::TimeText(noon).empty() ? 0 : 1;
}

/*
 * Runs the speaker window through RunDemo, with an empty QString as title.
 */
#include "boardlink/frame/app.h"
#include "motion/speaker/speaker.h"

int main(int argc, char** argv) {
    return boardlink::RunDemo(
        argc, argv, {QString(), [] { return boardlink::DemoForm::Create<motion::speaker::TFormSpeaker>(); }});
}

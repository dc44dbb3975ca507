#pragma once

// The three positions of the trim control, in percent of a length in seconds: the start and end
// of the range and the playing position, kept start <= value <= end. A move that would bring the
// start and end closer than 10 percent leaves them exactly 9 percent apart.
//
// Seconds and percent convert through the length; with a length of 0 or less (or a position
// that is not a finite number) every conversion gives 0, so no position ever becomes NaN or
// infinite.
class TrimRange {
public:
    double length() const { return length_; }
    // Sets the length and resets the range to the whole of it, the position to its start.
    void setLength(double seconds);

    // In percent.
    double left() const { return left_; }
    double right() const { return right_; }
    double value() const { return value_; }
    // In seconds.
    double leftValue() const { return toSeconds(left_); }
    double rightValue() const { return toSeconds(right_); }
    double currentValue() const { return toSeconds(value_); }

    double toPercent(double seconds) const;
    double toSeconds(double percent) const;

    // Setting a position in seconds: the start not below 0, the end not above 100, then the gap
    // rule and the position kept within the range.
    void setLeftValue(double seconds) { setLeft(toPercent(seconds)); }
    void setRightValue(double seconds) { setRight(toPercent(seconds)); }
    void setCurrentValue(double seconds) { setValue(toPercent(seconds)); }
    void setLeft(double percent);
    void setRight(double percent);
    void setValue(double percent);

    // The skip buttons in trim mode: the start later or the end earlier, with the gap and
    // position rules and no 0 or 100 limit.
    void leftPlusSec(double seconds);
    void rightMinusSec(double seconds);
    // The start earlier or the end later, limited to 0 and 100 only.
    void leftMinusSec(double seconds);
    void rightPlusSec(double seconds);

    // Drags, by d percent.
    void moveLeft(double d) { setLeft(left_ + d); }
    void moveRight(double d) { setRight(right_ + d); }
    void moveValue(double d) { setValue(value_ + d); }
    // Moves start and end together. A move past 0 or 100 pushes the range against that limit,
    // keeping its span, and answers false (the drag is held, not taken); otherwise true.
    bool moveRange(double d);

private:
    void gapFromLeft();
    void gapFromRight();

    double length_ = 0;
    double left_ = 0;
    double right_ = 100;
    double value_ = 0;
};

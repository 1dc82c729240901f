// A one-line text that scrolls back and forth when it is wider than its box.
import { useLayoutEffect, useRef, useState, type CSSProperties, type ReactNode } from "react";

export interface MarqueeProps {
  children?: ReactNode;
  className?: string;
  title?: string;
}

/** Pixels the inner text sticks out, rounded up; it scrolls only beyond 1 px. */
export function marqueeOverflow(innerWidth: number, boxWidth: number): number {
  return Math.ceil(innerWidth - boxWidth);
}

export function marqueeDuration(overflow: number): string {
  return `${Math.max(4, overflow / 15 + 3).toFixed(1)}s`;
}

export function Marquee({ children, className, title }: MarqueeProps) {
  const box = useRef<HTMLSpanElement>(null);
  const inner = useRef<HTMLSpanElement>(null);
  const [overflow, setOverflow] = useState(0);

  const measure = () => {
    if (!box.current || !inner.current) return;
    const next = marqueeOverflow(inner.current.getBoundingClientRect().width, box.current.getBoundingClientRect().width);
    setOverflow((prev) => (prev === next ? prev : next));
  };

  // Measured only when the box or the text changes size: reading sizes at every render would force a
  // layout of the whole window each time a large view redraws.
  useLayoutEffect(() => {
    if (!box.current || !inner.current) return undefined;
    if (typeof ResizeObserver === "undefined") {
      measure();
      return undefined;
    }
    const observer = new ResizeObserver(measure);
    observer.observe(box.current);
    observer.observe(inner.current);
    return () => observer.disconnect();
  }, []);

  const run = overflow > 1;
  const style = run
    ? ({ "--shift": `${-overflow}px`, "--dur": marqueeDuration(overflow) } as CSSProperties)
    : undefined;
  const classes = ["marquee", run ? "marquee--run" : "", className ?? ""].filter(Boolean).join(" ");
  return (
    <span ref={box} className={classes} title={title}>
      <span ref={inner} className="marquee__in" style={style}>
        {children}
      </span>
    </span>
  );
}

// Keeps a failing region of the screen from taking the rest of the console down with it.
import { Component, type ReactNode } from "react";

interface Props {
  children?: ReactNode;
  className?: string;
}

export class ErrorBoundary extends Component<Props, { failed: boolean }> {
  state = { failed: false };

  static getDerivedStateFromError() {
    return { failed: true };
  }

  componentDidCatch(error: unknown) {
    console.error(error);
  }

  render() {
    if (this.state.failed) {
      return (
        <div className={this.props.className} role="alert">
          <div className="note region-failed">Cette partie de l'écran n'a pas pu s'afficher.</div>
        </div>
      );
    }
    return this.props.children;
  }
}

import { Component, type ErrorInfo, type ReactNode } from 'react';

export const ERROR_BOUNDARY_TEXT = 'เกิดข้อผิดพลาดในส่วนนี้ ส่วนอื่นยังใช้งานได้ตามปกติ ลองรีเฟรชหน้านี้';

interface Props {
  label?: string;
  fallback?: ReactNode;
  children?: ReactNode;
}

/** Keeps a failing section from taking the rest of the page down with it. */
export class ErrorBoundary extends Component<Props, { failed: boolean }> {
  state = { failed: false };

  static getDerivedStateFromError() {
    return { failed: true };
  }

  componentDidCatch(error: unknown, info: ErrorInfo) {
    console.error(
      this.props.label ? `[ErrorBoundary] ${this.props.label}` : '[ErrorBoundary]',
      error,
      info.componentStack,
    );
  }

  render() {
    if (!this.state.failed) return this.props.children;
    if (this.props.fallback !== undefined) return this.props.fallback;
    return (
      <div
        role="alert"
        className="rounded-xl border border-ol-pink/30 bg-ol-pink/10 px-4 py-3 text-[13px] text-ol-pink"
      >
        {ERROR_BOUNDARY_TEXT}
      </div>
    );
  }
}
